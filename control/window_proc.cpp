// The window procedure of "IC34": the frame around every message, and the creation and
// destruction of the control object.
#include "control/clipboard_copy.h"
#include "control/dispatcher.h"
#include "base/error_codes.h"
#include "control/error_report.h"
#include "win/faults/fault_translator.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "win/resources/readable_span.h"

#include "include/qz34_ic.h"

#include <cstring>
#include <memory>

namespace wk::qzic {

namespace {

// Each window message enters through IC_WndProc, which passes it to Frame and turns an exception
// into an error report and a plain result. Frame looks up the control object: without one only
// WM_CREATE gets special handling, with one everything but WM_DESTROY goes to Dispatch. The
// object's pointer lives in the window's extra bytes at offset 0, from OnCreate until OnDestroy
// clears it.
constexpr std::uint64_t RectBytes = sizeof(RECT);

// The creation parameter may be null, a bare RECT, or an ICCreateParams; it is read only as
// far as the memory behind it is readable.
void ApplyCreateParams(ImageControl& control, const void* params) {
    if (!params) return;
    const std::uint64_t span = ReadableSpan(params);
    if (span < RectBytes) return;
    RECT rect;
    std::memcpy(&rect, params, sizeof rect);
    control.logicalRect = rect;
    // A RECT {8, 44, 328, 284} gives position (8, 44) and size 320 x 240.
    control.lastWindowPos = {rect.left, rect.top};
    control.lastWindowSize = {rect.right - rect.left, rect.bottom - rect.top};
    if (span < sizeof(ICCreateParams)) return;
    ICCreateParams record;
    std::memcpy(&record, params, sizeof record);
    // Readable memory may simply continue past a bare RECT, so length alone proves nothing; the
    // magic and the record's own size must match too.
    if (record.magic != IC_CREATE_MAGIC || record.size < sizeof(ICCreateParams)) return;
    const DWORD options = record.options.options;
    if (options & IC_OPTION_FORWARD_EDIT_KEYS) control.forwardEditKeys = 1;
    if (options & IC_OPTION_PAGE_KEYS) control.pageKeys = true;
    SetPhotoOptions(control.image, {(options & IC_OPTION_EXIF_ORIENTATION) != 0, (options & IC_OPTION_COLOR_PROFILE) != 0});
    control.windowDpi = SystemWindowDpi(control.window);
}

LRESULT OnCreate(HWND window, LPARAM lParam) {
    // The unique_ptr frees the control if applying the parameters throws; ownership passes to the
    // window only at release().
    auto control = std::make_unique<ImageControl>(window);
    ApplyCreateParams(*control, reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(control.release()));
    return 0;
}

LRESULT OnDestroy(HWND window, ImageControl* control) {
    // Needs the live control, so it precedes the delete.
    ReleaseClipboardOnDestroy(*control);
    ::SetWindowLongPtrW(window, 0, 0);
    delete control;
    if (::GetFocus() == window) ::SetFocus(::GetParent(window));
    return 0;
}

LRESULT Frame(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ImageControl* control = ControlOf(window);
    if (!control) {
        if (message == WM_CREATE) return OnCreate(window, lParam);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_DESTROY) return OnDestroy(window, control);
    return Dispatch(*control, message, wParam, lParam);
}

} // namespace

} // namespace wk::qzic

extern "C" LRESULT WINAPI IC_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace wk::qzic;
    FaultScope faults;
    try {
        return Frame(window, message, wParam, lParam);
    } catch (...) {
        ReportWindowError(window, CurrentExceptionCode(codes::WndProcMemory, codes::WndProcFailure));
        // -1 from WM_CREATE makes window creation fail.
        return message == WM_CREATE ? -1 : 0;
    }
}
