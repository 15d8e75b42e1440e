/*
 * Registers the process-wide window class at attach and removes it at detach; the module handle
 * and the registration flag are the state both share. A failed registration ends attach before any
 * clipboard setup. Detach may follow a failed attach, since it unregisters only when the flag is
 * set and clears the handle either way.
 */
#include "control/window_class.h"

#include "control/clipboard_formats.h"
#include "control/error_report.h"
#include "control/internal_clipboard.h"
#include "win/faults/fault_translator.h"

#include "include/qz34_ic.h"

namespace wk::qzic {

namespace {
HINSTANCE moduleInstance = nullptr;
bool classRegistered = false;

bool RegisterControlClass() noexcept {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = IC_WndProc;
    // Reserves one pointer per window at offset 0, the slot where the window procedure stores its
    // control object.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = moduleInstance;
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = IC_CLASS_NAME;
    return ::RegisterClassExW(&wc) != 0;
}
} // namespace

HINSTANCE ModuleInstance() noexcept { return moduleInstance; }

bool AttachLibrary(HINSTANCE module) noexcept {
    if (moduleInstance) {
        classRegistered = false;
        ClearErrorSlot();
    }
    moduleInstance = module;
    ::SetLastError(0);
    classRegistered = RegisterControlClass();
    if (!classRegistered) return false;
    RegisterClipboardFormats();
    return CreateInternalClipboard() && InstallFaultTranslator();
}

void DetachLibrary() noexcept {
    if (classRegistered) ::UnregisterClassW(IC_CLASS_NAME, moduleInstance);
    DestroyInternalClipboard();
    RemoveFaultTranslator();
    moduleInstance = nullptr;
    classRegistered = false;
    ClearErrorSlot();
}

} // namespace wk::qzic
