// feColorMatrix (Filter Effects 1, 9.5): the 4 × 5 matrix over straight RGBA. The matrix types
// (saturate, hueRotate, luminanceToAlpha) are turned into the matrix when resolved.
#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

void ColorMatrix(Canvas& image, const ColorMatrixParams& params) {
    const auto& m = params.m;
    std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0, n = image.pixels.size() / 4; i < n; ++i, p += 4) {
        const Rgba c = LoadStraight(p);
        Rgba r;
        for (int row = 0; row < 4; ++row)
            r[row] = m[row * 5] * c[0] + m[row * 5 + 1] * c[1] + m[row * 5 + 2] * c[2] + m[row * 5 + 3] * c[3] + m[row * 5 + 4];
        StoreStraight(p, r);
    }
}

} // namespace wk::qzic::svg
