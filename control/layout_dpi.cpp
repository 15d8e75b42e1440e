/*
 * Finds the DPI for a window or device context. A control's own values come first and its device
 * context last, while the system query goes through a replaceable function pointer.
 */
#include "control/layout_dpi.h"

#include "control/image_control.h"
#include "win/resources/owners.h"

#include <algorithm>

namespace wk::qzic {

namespace {

std::int32_t QuerySystem(HWND window) {
    // Looked up at every call so that the library also loads where the function is missing.
    HMODULE user32 = ::LoadLibraryW(L"user32.dll");
    if (!user32) return 0;
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    std::int32_t dpi = 0;
    if (auto fn = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow"))))
        dpi = static_cast<std::int32_t>(fn(window));
    ::FreeLibrary(user32);
    return dpi;
}

WindowDpiQuery windowDpiQuery = QuerySystem;

} // namespace

std::int32_t SystemWindowDpi(HWND window) noexcept { return windowDpiQuery(window); }

void SetWindowDpiQuery(WindowDpiQuery query) noexcept { windowDpiQuery = query ? query : QuerySystem; }

std::int32_t WindowResolution(const ImageControl& control, int index) {
    // Override and stored DPI count only once the control has a window, and zero means not set. An
    // override of 120 wins over a stored 144.
    if (control.window) {
        if (control.dpiOverride != 0) return control.dpiOverride;
        if (control.windowDpi != 0) return control.windowDpi;
    }
    WindowDC dc;
    dc.Acquire(control.window, 0);
    return dc.get() ? ::GetDeviceCaps(dc.get(), index) : 0;
}

Resolution DeviceResolution(HDC dc) noexcept {
    if (!dc) return {};
    // A 72 DPI device is measured as 96, a 600 DPI one stays at 600.
    return {std::max(96, ::GetDeviceCaps(dc, LOGPIXELSX)), std::max(96, ::GetDeviceCaps(dc, LOGPIXELSY))};
}

} // namespace wk::qzic
