#include "control/layout_dpi.h"

namespace wk::qzic {

std::int32_t SystemWindowDpi(HWND window) noexcept {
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

} // namespace wk::qzic
