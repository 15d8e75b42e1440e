#pragma once
// The size at which a control shows its picture: the picture's own size and resolution (or the
// logical rectangle in fit mode), the scale percentages, the resolution of the device and the zoom.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

namespace layout_flag {
// Paint flag: measure with the window's DPI even when a device context is given.
inline constexpr std::uint32_t WindowDpi = 0x00800000;
} // namespace layout_flag

// The display size in device pixels of `dc` (null: the window's DPI). `flags` carries the scale
// mode bits of stateFlags and the paint flags.
SIZE LayoutSize(const ImageControl& control, HDC dc, std::int32_t zoom, std::uint32_t flags);

// LayoutSize at the window's DPI, with the control's zoom and scale mode, for a raster picture
// of `pixels` at `resolution` that the control is loading (it does not hold it yet).
SIZE RasterLayoutSize(const ImageControl& control, SIZE pixels, std::uint32_t resolution);

// LayoutSize without a device context or scale mode.
SIZE NaturalSize(const ImageControl& control);

} // namespace wk::qzic
