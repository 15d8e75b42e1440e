// The Orientation readers take any bytes as a JPEG and as a TIFF and answer 0 to 8 without reading
// outside them. The first bytes also choose a picture of up to 40 × 40 and an orientation: turning
// it upright and back with the inverse orientation gives the picture again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/raster/exif_orientation.h"
#include "formats/raster/orientation.h"

namespace {

using namespace wk::qzic;

std::uint16_t Inverse(std::uint16_t orientation) {
    return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

void TurnAndBack(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const std::int32_t width = data[0] % 40 + 1, height = data[1] % 40 + 1;
    const auto orientation = static_cast<std::uint16_t>(data[2] % 10); // 0 and 9 count as 1
    const std::ptrdiff_t stride = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(stride * height));
    if (size > 3)
        for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = data[3 + i % (size - 3)];
    const PixelSize up = UprightSize({width, height}, orientation);
    const std::ptrdiff_t upStride = (up.width * 3 + 3) & ~3;
    std::vector<std::uint8_t> upright(static_cast<std::size_t>(upStride * up.height));
    std::vector<std::uint8_t> back(stored.size());
    if (!OrientPixels({stored.data(), width, height, stride}, {upright.data(), up.width, up.height, upStride},
                      orientation))
        std::abort();
    if (!OrientPixels({upright.data(), up.width, up.height, upStride}, {back.data(), width, height, stride},
                      Inverse(orientation)))
        std::abort();
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width * 3; ++x)
            if (back[y * stride + x] != stored[y * stride + x]) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan bytes(data, size);
    if (JpegExifOrientation(bytes) > 8 || TiffOrientation(bytes) > 8) std::abort();
    TurnAndBack(data, size);
    return 0;
}
