#pragma once
// Exact-area anti-aliasing: every pixel gets the area of it that the polygon covers, by the
// signed-area accumulation of font-rs (each edge adds, cell by cell, the area it sweeps to its
// right; a prefix sum along the row gives the winding-weighted coverage), folded by the fill rule.
#include <cstdint>
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

struct IntRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // half-open
    bool Empty() const noexcept { return x1 <= x0 || y1 <= y0; }
    std::int32_t Width() const noexcept { return x1 - x0; }
    std::int32_t Height() const noexcept { return y1 - y0; }
};

IntRect Intersect(const IntRect& a, const IntRect& b) noexcept;

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

// Coverage 0..255 of the pixels in `box`, row by row.
struct Coverage {
    IntRect box;
    std::vector<std::uint8_t> alpha;
    std::uint8_t At(std::int32_t x, std::int32_t y) const noexcept {
        return alpha[static_cast<std::size_t>(y - box.y0) * box.Width() + (x - box.x0)];
    }
};

// The polygons (each polyline closed back to its first point) in device pixels, limited to
// `clip`. Non-finite coordinates leave the polygon out.
Coverage Rasterise(const std::vector<Polyline>& polygons, FillRule rule, const IntRect& clip);

} // namespace wk::qzic::svg
