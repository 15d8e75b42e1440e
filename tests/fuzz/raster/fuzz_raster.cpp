// Differential fuzzing of the scaler: the fast code against the pixel-by-pixel transcription on
// images of up to 80 × 80 in both directions, under ASan and UBSan; then the crop geometry from
// arbitrary 32-bit rectangle values, and the copy it leads to.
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

void Scale(const std::uint8_t* data, std::size_t size) {
    const int sw = 1 + data[0] % 80, sh = 1 + data[1] % 80, tw = 1 + data[2] % 80, th = 1 + data[3] % 80;
    const int padding = data[4] % 4;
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
        break;
    case 1:
        BilinearScale(ours.view(), source.view());
        test::ReferenceBilinear(theirs, source);
        break;
    default:
        AreaAverageReduce(ours.view(), source.view());
        test::ReferenceAreaAverage(theirs, source);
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
