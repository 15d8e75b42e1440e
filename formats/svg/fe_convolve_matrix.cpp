// feConvolveMatrix (Filter Effects 1, 9.9): the kernel, turned by 180 degrees, over each pixel
// with the target cell on it; the edge mode supplies the pixels beyond the image.
#include <cmath>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

// The % operator keeps the sign of v, so with n = 5 an input of -1 stays -1 and needs n added to
// become 4.
std::int64_t Wrap(std::int64_t v, std::int64_t n) {
    v %= n;
    return v < 0 ? v + n : v;
}

} // namespace

// Writes to a separate canvas because neighbouring pixels still have to read the unfiltered input.
Canvas ConvolveMatrix(const Canvas& in, const ConvolveParams& p) {
    using Edge = ConvolveParams::Edge;
    Canvas out(in.width, in.height);
    const std::int64_t w = in.width, h = in.height;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            Rgba sum{};
            for (int j = 0; j < p.orderY; ++j)
                for (int i = 0; i < p.orderX; ++i) {
                    // The cell with i = targetX and j = targetY falls on the output pixel itself.
                    std::int64_t sx = x - p.targetX + i, sy = y - p.targetY + j;
                    if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
                        // A skipped cell adds nothing, just as a transparent black pixel would;
                        // the divisor stays the same.
                        if (p.edge == Edge::None) continue;
                        if (p.edge == Edge::Duplicate) {
                            sx = std::clamp<std::int64_t>(sx, 0, w - 1);
                            sy = std::clamp<std::int64_t>(sy, 0, h - 1);
                        } else {
                            sx = Wrap(sx, w);
                            sy = Wrap(sy, h);
                        }
                    }
                    // Reading the kernel backwards turns it by 180 degrees: for a 3 × 3 kernel, i
                    // = j = 0 takes entry 8 and i = j = 2 takes entry 0.
                    const double k = p.kernel[static_cast<std::size_t>(p.orderY - 1 - j) * p.orderX + (p.orderX - 1 - i)];
                    const std::uint8_t* px = in.pixels.data() + (sy * w + sx) * 4;
                    // With preserveAlpha the colour is convolved without its alpha weighting, as
                    // the pixel's own alpha is put back below.
                    const Rgba c = p.preserveAlpha ? LoadStraight(px) : LoadPremultiplied(px);
                    for (int k4 = 0; k4 < 4; ++k4) sum[k4] += k * c[k4];
                }
            const std::uint8_t* self = in.pixels.data() + (y * w + x) * 4;
            Rgba r;
            for (int k4 = 0; k4 < 4; ++k4) r[k4] = sum[k4] / p.divisor + p.bias;
            std::uint8_t* o = out.pixels.data() + (y * w + x) * 4;
            if (p.preserveAlpha) {
                r[3] = self[3] / 255.0;
                StoreStraight(o, r);
            } else {
                // Premultiplied colour may not exceed its alpha: a colour of 0.9 with alpha 0.6 is
                // cut to 0.6.
                for (int k4 = 0; k4 < 3; ++k4) r[k4] = std::min(r[k4], std::clamp(r[3], 0.0, 1.0));
                StorePremultiplied(o, r);
            }
        }
    return out;
}

} // namespace wk::qzic::svg
