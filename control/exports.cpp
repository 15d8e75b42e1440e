// The exported functions that need no control object, and the creation functions.
#include "control/error_report.h"
#include "control/internal_clipboard.h"
#include "win/faults/fault_translator.h"
#include "control/window_class.h"

#include "include/qz34_ic.h"

#include <cstring>

// Gives null for an invalid parent, a missing rectangle or missing options, and for any exception,
// since none may cross the C interface.
extern "C" HWND WINAPI CreateImageControlEx(HWND parent, UINT id, const RECT* rect, const ICCreateOptions* options) {
    using namespace wk::qzic;
    FaultScope faults;
    try {
        if (!::IsWindow(parent) || !rect || !options) return nullptr;
        ICCreateParams params{};
        params.rect = *rect;
        params.magic = IC_CREATE_MAGIC;
        params.size = sizeof params;
        std::memcpy(&params.options, options, sizeof params.options);
        // WM_CREATE is sent before this call returns, so a parameter record on the stack lives
        // long enough. The rectangle is turned from edges into a size: left 10 and right 110 give
        // a width of 100. WS_CHILD is added whatever the caller's style says.
        return ::CreateWindowExW(0, IC_CLASS_NAME, L"", options->style | WS_CHILD, rect->left, rect->top,
                                 rect->right - rect->left, rect->bottom - rect->top, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ModuleInstance(), &params);
    } catch (...) {
        return nullptr;
    }
}

extern "C" HWND WINAPI CreateImageControl(HWND parent, UINT id, const RECT* rect) {
    ICCreateOptions options{};
    options.style = WS_CHILD | WS_CLIPSIBLINGS;
    return CreateImageControlEx(parent, id, rect, &options);
}

// Reading also empties the slot, so a second call gives 0 until another error is stored.
extern "C" DWORD WINAPI GetICErrorCode(void) { return wk::qzic::TakeErrorCode(); }

extern "C" int WINAPI ICGetVersion(void) { return 1800; }

extern "C" int WINAPI ICFreeAllLibraries(void) { return 1; }

extern "C" void WINAPI ICClearInternalClipboard(void) { wk::qzic::TheInternalClipboard().Clear(); }
