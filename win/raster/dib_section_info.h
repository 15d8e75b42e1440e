#pragma once
// Internal to formats/raster (Win32).
#include <windows.h>

#include <optional>

namespace wk::qzic {

// The bitmap's BITMAP record (GetObjectW); only DIB sections have bmBits set.
std::optional<BITMAP> DescribeBitmap(HBITMAP bitmap) noexcept;

} // namespace wk::qzic
