#pragma once
// Turning a photo stored sideways or mirrored upright, by its Exif Orientation value (Exif 2.32,
// 4.6.4 A, tag 274): 1 stored upright, 2 mirrored left to right, 3 turned by 180 degrees, 4
// mirrored top to bottom, 5 mirrored along the main diagonal, 6 to be turned 90 degrees clockwise,
// 7 mirrored along the other diagonal, 8 to be turned 90 degrees anticlockwise. Values outside 1
// to 8 count as 1.
#include "formats/raster/raster_view.h"

#include <cstdint>

namespace wk::qzic {

// Values 5 to 8 exchange width and height.
bool SwapsAxes(std::uint16_t orientation) noexcept;
PixelSize UprightSize(PixelSize stored, std::uint16_t orientation) noexcept;

// Writes the upright picture of `stored` into `upright`, whose size must be UprightSize of it;
// false (nothing written) when the sizes disagree or a view is unusable.
bool OrientPixels(ConstRasterView stored, RasterView upright, std::uint16_t orientation) noexcept;

} // namespace wk::qzic
