// Differential fuzzing of the scaler: the fast code against the pixel-by-pixel transcription on
// images of up to 80 × 80 in both directions, or rows of up to 1000 pixels (target rows across
// more than one chunk of the fast code), under ASan and UBSan; the same scaler fed its source in
// bands against its whole-source result; then the crop geometry from arbitrary 32-bit rectangle
// values, and the copy it leads to.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/raster/area_reduce.h"
#include "formats/raster/bilinear_scale.h"
#include "formats/raster/crop.h"
#include "tests/native/raster/reference_scaler.h"

namespace {

using namespace wk::qzic;

constexpr std::size_t Header = 6;

// Feeds `source` to the banded form of the scaler in bands of `height` rows, each copied into a
// buffer that is spoilt once fed, and checks every target row reported done against `whole` and
// every other one as untouched.
template <typename Banded>
void FeedInBands(const test::Image& source, const test::Image& whole, int height) {
    constexpr std::uint8_t untouched = 0x5C;
    test::Image target(whole.width, whole.height);
    std::fill(target.bytes.begin(), target.bytes.end(), untouched);
    Banded banded(target.view(), {source.width, source.height});
    test::Image band(source.width, std::min(height, source.height));
    const std::size_t row = static_cast<std::size_t>(source.width) * 3;
    for (int y = 0; y < source.height; y += height) {
        const int rows = std::min(height, source.height - y);
        for (int k = 0; k < rows; ++k)
            std::memcpy(band.bytes.data() + k * band.stride, source.bytes.data() + (y + k) * source.stride, row);
        if (!banded.Feed({band.bytes.data(), band.width, rows, band.stride})) std::abort();
        std::fill(band.bytes.begin(), band.bytes.end(), std::uint8_t{0xEE});
        for (int r = 0; r < target.height; ++r) {
            const std::uint8_t* got = target.bytes.data() + r * target.stride;
            const bool done = r < banded.RowsDone();
            if (done && std::memcmp(got, whole.bytes.data() + r * whole.stride, whole.width * 3) != 0) std::abort();
            if (!done && std::any_of(got, got + whole.width * 3, [](std::uint8_t b) { return b != untouched; }))
                std::abort();
        }
    }
    if (banded.RowsDone() != target.height) std::abort();
}

void Scale(const std::uint8_t* data, std::size_t size) {
    const bool wide = data[5] / 3 % 2 == 1;
    const int sw = wide ? 1 + (data[0] | data[1] << 8) % 1000 : 1 + data[0] % 80;
    const int sh = wide ? 1 + data[1] % 24 : 1 + data[1] % 80;
    const int tw = wide ? 1 + (data[2] | data[3] << 8) % 1000 : 1 + data[2] % 80;
    const int th = wide ? 1 + data[3] % 24 : 1 + data[3] % 80;
    const int padding = data[4] % 4;
    const int bandHeight = 1 + data[4] / 4 % 16;
    test::Image source(sw, sh, padding);
    const std::uint8_t* pixels = data + Header;
    const std::size_t count = size - Header;
    for (int y = 0; y < sh; ++y)
        for (int k = 0; k < sw * 3; ++k) source.bytes[y * source.stride + k] = pixels[(y * sw * 3 + k) % count];
    test::Image ours(tw, th, padding), theirs(tw, th);
    switch (data[5] % 3) {
    case 0:
        Resample(ours.view(), source.view());
        test::ReferenceResample(theirs, source);
        if (BandedResample::Reduces({tw, th}, {sw, sh})) FeedInBands<BandedResample>(source, ours, bandHeight);
        break;
    case 1:
        BilinearScale(ours.view(), source.view());
        test::ReferenceBilinear(theirs, source);
        break;
    default:
        AreaAverageReduce(ours.view(), source.view());
        test::ReferenceAreaAverage(theirs, source);
        if (BandedReduction::Accepts(ours.view(), {sw, sh})) FeedInBands<BandedReduction>(source, ours, bandHeight);
        break;
    }
    if (ours.pixels() != theirs.pixels() || !ours.paddingIntact()) std::abort();

    if (count < 8 * sizeof(std::int32_t)) return;
    std::int32_t v[8];
    std::memcpy(v, pixels, sizeof v);
    CropState state;
    state.hasTarget = true;
    state.target = {v[0], v[1]};
    state.visible = {v[2], v[3]};
    state.margins = {v[4], v[5], v[6], v[7]};
    PixelSize visible{sw, sh};
    PixelRect rect;
    if (!CropRectangle(state, visible, rect)) std::abort();
    // Consistent rectangles always leave at least one pixel inside the bitmap.
    const bool consistent = v[0] > 0 && v[1] > 0 && std::min({v[4], v[5], v[6], v[7]}) >= 0 && v[4] <= v[0] &&
                            v[6] <= v[0] && v[5] <= v[1] && v[7] <= v[1];
    if (consistent && !RectangleInside(rect, {sw, sh})) std::abort();
    if (!RectangleInside(rect, {sw, sh})) return;
    test::Image cropped(visible.width, visible.height);
    if (!CopyRectangle(cropped.view(), source.view(), rect)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > Header) Scale(data, size);
    return 0;
}
