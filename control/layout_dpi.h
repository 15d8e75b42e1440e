#pragma once
// The DPI questions of layout.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

// The DPI the system reports for the window; 0 where GetDpiForWindow does not exist.
std::int32_t SystemWindowDpi(HWND window) noexcept;

} // namespace wk::qzic
