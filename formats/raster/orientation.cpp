#include "formats/raster/orientation.h"

#include <cstddef>

namespace wk::qzic {

namespace {

// Where upright pixel (0, 0) comes from in the stored picture, and the stored steps for one
// upright column to the right and one upright row down.
struct Walk {
    std::int32_t x0, y0;
    std::int32_t dxu, dyu;
    std::int32_t dxv, dyv;
};

Walk WalkOf(std::uint16_t orientation, std::int32_t w, std::int32_t h) noexcept {
    switch (orientation) {
    case 2: return {w - 1, 0, -1, 0, 0, 1};
    case 3: return {w - 1, h - 1, -1, 0, 0, -1};
    case 4: return {0, h - 1, 1, 0, 0, -1};
    case 5: return {0, 0, 0, 1, 1, 0};
    case 6: return {0, h - 1, 0, -1, 1, 0};
    case 7: return {w - 1, h - 1, 0, -1, -1, 0};
    case 8: return {w - 1, 0, 0, 1, -1, 0};
    default: return {0, 0, 1, 0, 0, 1};
    }
}

} // namespace

bool SwapsAxes(std::uint16_t orientation) noexcept { return orientation >= 5 && orientation <= 8; }

PixelSize UprightSize(PixelSize stored, std::uint16_t orientation) noexcept {
    return SwapsAxes(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

bool OrientPixels(ConstRasterView stored, RasterView upright, std::uint16_t orientation) noexcept {
    if (!stored.Usable() || !upright.Usable()) return false;
    if (UprightSize({stored.width, stored.height}, orientation) != PixelSize{upright.width, upright.height})
        return false;
    const Walk walk = WalkOf(orientation, stored.width, stored.height);
    const std::ptrdiff_t stepU = std::ptrdiff_t{walk.dxu} * 3 + walk.dyu * stored.stride;
    const std::ptrdiff_t stepV = std::ptrdiff_t{walk.dxv} * 3 + walk.dyv * stored.stride;
    // Offsets, not pointers, walk the stored picture: a step past its last pixel is never formed.
    std::ptrdiff_t rowStart = walk.y0 * stored.stride + std::ptrdiff_t{walk.x0} * 3;
    for (std::int32_t v = 0; v < upright.height; ++v, rowStart += stepV) {
        std::ptrdiff_t in = rowStart;
        std::uint8_t* out = upright.Row(v);
        for (std::int32_t u = 0; u < upright.width; ++u, in += stepU, out += 3) {
            const std::uint8_t* pixel = stored.pixels + in;
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
        }
    }
    return true;
}

} // namespace wk::qzic
