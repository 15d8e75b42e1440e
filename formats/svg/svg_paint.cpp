/*
 * Shades and composites premultiplied BGRA pixels in 8-bit integer arithmetic. A shader is
 * prepared beforehand with a packed colour, a gradient table or an image; Fill then has
 * Shader::Row write the covered run of a row into a scratch buffer and lays it over the canvas,
 * weighted by coverage and opacity. CompositeLayer instead takes a finished layer of the canvas's
 * size and goes through floating-point blending when the mode is not Normal. Both paths rely on
 * colour channels not exceeding alpha, since that keeps the integer sums within a byte.
 */
#include "formats/svg/svg_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/svg/blend_modes.h"

namespace wk::qzic::svg {

namespace {

// Rounded division by 255 with shifts, for products of two bytes: 255 × 128 = 32640 becomes (32768
// + 128) >> 8 = 128.
inline std::uint32_t Div255(std::uint32_t v) noexcept { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Nothing is masked here: a channel above 255 would spill into its neighbour, so callers must pass
// bytes.
inline std::uint32_t Pack(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) noexcept {
    return b | g << 8 | r << 16 | a << 24;
}

// The source scaled by `scale` (0..255) over the destination.
inline std::uint32_t Over(std::uint32_t dst, std::uint32_t src, std::uint32_t scale) noexcept {
    // Colour and alpha are scaled alike, which keeps the pixel premultiplied; at 255 the step
    // would change nothing.
    if (scale != 255) {
        src = Pack(Div255((src & 0xFF) * scale), Div255((src >> 8 & 0xFF) * scale), Div255((src >> 16 & 0xFF) * scale),
                   Div255((src >> 24) * scale));
    }
    const std::uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0 && src == 0) return dst;
    // Channels within alpha keep the sum at sa + (255 − sa) = 255 at most, so Pack sees no
    // overflow. Alpha 128 in white over opaque white gives 128 + 127 = 255.
    const std::uint32_t keep = 255 - sa;
    return Pack((src & 0xFF) + Div255((dst & 0xFF) * keep), (src >> 8 & 0xFF) + Div255((dst >> 8 & 0xFF) * keep),
                (src >> 16 & 0xFF) + Div255((dst >> 16 & 0xFF) * keep), sa + Div255((dst >> 24) * keep));
}

// Brings t into 0 to 1, so that t * 255 + 0.5 is a valid index into the 256 table entries. For t =
// −0.25, Pad gives 0, Repeat 0.75 and Reflect 0.25.
double SpreadT(double t, Spread spread) noexcept {
    // A gradient vector of no length divides by zero in Row; converting the resulting NaN or
    // infinity to an index would be undefined.
    if (!std::isfinite(t)) return 0;
    switch (spread) {
    case Spread::Pad:
        return std::clamp(t, 0.0, 1.0);
    case Spread::Repeat:
        return t - std::floor(t);
    case Spread::Reflect: {
        const double m = std::fmod(std::fabs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    }
    return 0;
}

// The caller must keep x and y inside the image, as nothing is checked here. memcpy reads the four
// bytes without asking for alignment.
std::uint32_t Fetch(const Canvas& img, std::int32_t x, std::int32_t y) noexcept {
    std::uint32_t v;
    std::memcpy(&v, img.pixels.data() + (static_cast<std::size_t>(y) * img.width + x) * 4, 4);
    return v;
}

// Bilinear sample at image position (u, v); `wrap` repeats the image, otherwise outside is clear.
std::uint32_t Sample(const Canvas& img, double u, double v, bool wrap) noexcept {
    if (!std::isfinite(u) || !std::isfinite(v)) return 0;
    // Pixel centres lie at halves: u = 0.5 becomes 0, which gives pixel 0 full weight, so an image
    // drawn at its own size comes out unsmoothed.
    u -= 0.5;
    v -= 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const double wx = u - fu, wy = v - fv;
    const double w = img.width, h = img.height;
    // Tested in floating point, before the casts below, so that a far-off coordinate never reaches
    // the integer conversion.
    if (!wrap && (fu < -1 || fv < -1 || fu >= w || fv >= h)) return 0;
    // The wrap is also done before the cast: fu = −1 in an image 4 wide gives −1 + 4 = 3. The
    // right-hand neighbour can still be one past the end, which the modulo in `at` brings back to
    // 0.
    std::int64_t x0 = static_cast<std::int64_t>(wrap ? fu - std::floor(fu / w) * w : fu);
    std::int64_t y0 = static_cast<std::int64_t>(wrap ? fv - std::floor(fv / h) * h : fv);
    std::int64_t x1 = x0 + 1, y1 = y0 + 1;
    auto at = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
        if (wrap) {
            x %= img.width;
            y %= img.height;
            if (x < 0) x += img.width;
            if (y < 0) y += img.height;
        } else if (x < 0 || y < 0 || x >= img.width || y >= img.height) {
            // Clamp at the edge: a scaled image keeps sharp borders, which its rectangle cuts.
            x = std::clamp<std::int64_t>(x, 0, img.width - 1);
            y = std::clamp<std::int64_t>(y, 0, img.height - 1);
        }
        return Fetch(img, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    };
    const std::uint32_t p00 = at(x0, y0), p10 = at(x1, y0), p01 = at(x0, y1), p11 = at(x1, y1);
    const auto w00 = static_cast<std::uint32_t>((1 - wx) * (1 - wy) * 256 + 0.5),
               w10 = static_cast<std::uint32_t>(wx * (1 - wy) * 256 + 0.5),
               w01 = static_cast<std::uint32_t>((1 - wx) * wy * 256 + 0.5);
    // The last weight is what the others leave of 256, so a flat area keeps its colour exactly.
    // Rounding may push the other three past 256; the min stops the unsigned subtraction from
    // wrapping.
    const std::uint32_t w11 = 256 - std::min<std::uint32_t>(256, w00 + w10 + w01);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = ((p00 >> shift & 0xFF) * w00 + (p10 >> shift & 0xFF) * w10 + (p01 >> shift & 0xFF) * w01 +
                                 (p11 >> shift & 0xFF) * w11 + 128) >> 8;
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    // Keep the colour channels within alpha, as premultiplied pixels must be.
    const std::uint32_t a = out >> 24;
    return Pack(std::min(out & 0xFF, a), std::min(out >> 8 & 0xFF, a), std::min(out >> 16 & 0xFF, a), a);
}

} // namespace

// Colour and alpha are rounded the same way, so no channel ends above alpha: opaque red 255 at
// opacity 0.5 gives 128 for both.
std::uint32_t Premultiply(Color c, double opacity) noexcept {
    const double a = std::clamp(c.a / 255.0 * opacity, 0.0, 1.0);
    auto ch = [&](std::uint8_t v) { return static_cast<std::uint32_t>(v * a + 0.5); };
    return Pack(ch(c.b), ch(c.g), ch(c.r), static_cast<std::uint32_t>(a * 255 + 0.5));
}

// `k` only moves forward as t grows, which is why the stops must be sorted and not empty. Colours
// are mixed straight and premultiplied afterwards. With stops at 0.2 and 0.6, entry 102 (t = 0.4)
// lies halfway between them.
void BuildGradientTable(Shader& shader, const std::vector<GradientStop>& stops, double opacity) {
    std::size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        while (k + 1 < stops.size() && stops[k + 1].offset < t) ++k;
        const GradientStop& a = stops[k];
        const GradientStop& b = stops[std::min(k + 1, stops.size() - 1)];
        double f = 0;
        // Before the first stop its colour holds; past the last one, a and b are the same stop, so
        // the factor no longer matters.
        if (t <= a.offset) f = 0;
        else if (b.offset > a.offset) f = std::clamp((t - a.offset) / (b.offset - a.offset), 0.0, 1.0);
        else f = 1;
        auto mix = [&](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * f)); };
        const Color c{mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                      mix(a.color.a, b.color.a)};
        shader.table[i] = Premultiply(c, opacity);
    }
}

void Shader::Row(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t* out) const {
    // The transform is affine, so one pixel to the right is the same step anywhere in the row.
    // Positions are computed as start + step × i, which keeps rounding errors from adding up.
    const Point start = toShader.Apply({x + 0.5, y + 0.5});
    const Point step = toShader.ApplyVector({1, 0});
    switch (kind) {
    case Kind::Solid:
        std::fill(out, out + n, solid);
        return;
    case Kind::Linear: {
        const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        // Projection of the point on the gradient vector: from x1 = 0 to x2 = 100, a pixel centre
        // at 25 has t = 0.25.
        const double base = ((start.x - x1) * dx + (start.y - y1) * dy) / len2;
        const double inc = (step.x * dx + step.y * dy) / len2;
        for (std::int32_t i = 0; i < n; ++i) {
            const double t = SpreadT(base + inc * i, spread);
            out[i] = table[static_cast<std::size_t>(t * 255 + 0.5)];
        }
        return;
    }
    case Kind::Radial: {
        // The circle through the point, of the family centred on f + t (c − f) with radius t r
        // (SVG 1.1 13.2.3: the focus inside the end circle).
        const double cdx = cx - fx, cdy = cy - fy;
        // Negative while the focus lies inside the circle; the root taken below is then the one
        // that is not negative. With the focus at the centre, r = 10 and a point 5 away: a = −100,
        // b = 0, c = 25, so t = −50 / −100 = 0.5.
        const double a = cdx * cdx + cdy * cdy - r * r;
        for (std::int32_t i = 0; i < n; ++i) {
            const double px = start.x + step.x * i - fx, py = start.y + step.y * i - fy;
            double t;
            // With a near zero the quadratic term vanishes, and the linear equation that is left
            // is solved instead of dividing by a.
            if (std::fabs(a) < 1e-9) {
                const double b = px * cdx + py * cdy;
                t = b != 0 ? (px * px + py * py) / (2 * b) : 0;
            } else {
                const double b = px * cdx + py * cdy, c = px * px + py * py;
                const double disc = b * b - a * c;
                t = (b - std::sqrt(std::max(disc, 0.0))) / a;
            }
            t = SpreadT(t, spread);
            out[i] = table[static_cast<std::size_t>(t * 255 + 0.5)];
        }
        return;
    }
    case Kind::Tile:
    case Kind::Image:
        for (std::int32_t i = 0; i < n; ++i)
            out[i] = Sample(*image, start.x + step.x * i, start.y + step.y * i, kind == Kind::Tile);
        return;
    }
}

void Fill(Canvas& dst, const Coverage& coverage, const Shader& shader, double opacity) {
    // Written as a negation so that a NaN opacity is refused too.
    if (coverage.box.Empty() || !(opacity > 0)) return;
    const auto scale = static_cast<std::uint32_t>(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    const std::int32_t w = coverage.box.Width();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    for (std::int32_t y = coverage.box.y0; y < coverage.box.y1; ++y) {
        // Coverage rows are as wide as the box, not the canvas. The box must lie inside `dst`, as
        // the row pointers are not checked.
        const std::uint8_t* cov = coverage.alpha.data() + static_cast<std::size_t>(y - coverage.box.y0) * w;
        // Only the covered run of the row is shaded.
        std::int32_t first = 0, last = w;
        while (first < w && cov[first] == 0) ++first;
        while (last > first && cov[last - 1] == 0) --last;
        if (first >= last) continue;
        shader.Row(coverage.box.x0 + first, y, last - first, row.data());
        std::uint8_t* line = dst.pixels.data() + (static_cast<std::size_t>(y) * dst.width + coverage.box.x0) * 4;
        for (std::int32_t i = first; i < last; ++i) {
            const std::uint32_t c = cov[i];
            if (c == 0) continue;
            std::uint32_t d;
            std::memcpy(&d, line + i * 4, 4);
            // row[0] belongs to column `first`, hence the shifted index. Coverage and opacity
            // become one factor: 128 and 128 give 64.
            d = Over(d, row[i - first], Div255(c * scale));
            std::memcpy(line + i * 4, &d, 4);
        }
    }
}

void CompositeLayer(Canvas& dst, const Canvas& layer, const std::vector<std::uint8_t>* clip,
                    const std::vector<std::uint8_t>* mask, double opacity, BlendMode mode) {
    const auto scale = static_cast<std::uint32_t>(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5);
    // One index serves the canvas, the layer, the clip and the mask, so they must all have the
    // canvas's dimensions.
    const std::size_t n = static_cast<std::size_t>(dst.width) * dst.height;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t s;
        std::memcpy(&s, layer.pixels.data() + i * 4, 4);
        if (s == 0) continue;
        std::uint32_t k = scale;
        if (clip) k = Div255(k * (*clip)[i]);
        if (mask) k = Div255(k * (*mask)[i]);
        if (k == 0) continue;
        if (mode != BlendMode::Normal) {
            Rgba source = LoadPremultiplied(layer.pixels.data() + i * 4);
            // Opacity, clip and mask weaken the source before it is blended, colour and alpha
            // together.
            for (double& c : source) c *= k / 255.0;
            StorePremultiplied(dst.pixels.data() + i * 4, BlendPixel(mode, source, LoadPremultiplied(dst.pixels.data() + i * 4)));
            continue;
        }
        std::uint32_t d;
        std::memcpy(&d, dst.pixels.data() + i * 4, 4);
        d = Over(d, s, k);
        std::memcpy(dst.pixels.data() + i * 4, &d, 4);
    }
}

} // namespace wk::qzic::svg
