#pragma once
// The DPI questions of layout: what the system reports for a window, what a control measures
// its window with, and what a device context offers.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

// The DPI the system reports for the window; 0 where GetDpiForWindow does not exist.
std::int32_t SystemWindowDpi(HWND window) noexcept;

// Test seam: replaces the system query (null restores it).
using WindowDpiQuery = std::int32_t (*)(HWND window);
void SetWindowDpiQuery(WindowDpiQuery query) noexcept;

// The DPI the control uses for its window on one axis (LOGPIXELSX or LOGPIXELSY): the host's
// override, else the DPI the system reported for the window, else what the window's device
// context says.
std::int32_t WindowResolution(const ImageControl& control, int index);

struct Resolution {
    std::int32_t x = 96;
    std::int32_t y = 96;
};

// A device context's resolution, at least 96 on each axis; 96 × 96 for no device context.
Resolution DeviceResolution(HDC dc) noexcept;

} // namespace wk::qzic
