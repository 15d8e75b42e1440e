/*
 * Turns closed polygons into a map of 8-bit coverage. Rasterise finds the box that the finite
 * polygons share with the clip, moves each edge into the box's coordinates and sends it through
 * ClippedLine to Accumulator::Line, which adds signed area changes to a grid of floats. Resolve
 * must run after the last edge, because an edge affects the pixels to its right and only the
 * running sum along a row turns the changes into coverage.
 */
#include "formats/svg/coverage_raster.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

IntRect Intersect(const IntRect& a, const IntRect& b) noexcept {
    IntRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    // Rectangles that do not overlap give the all-zero rectangle, not one with a negative width or
    // height.
    if (r.Empty()) return {};
    return r;
}

namespace {

// A cell holds the change in winding-weighted coverage from the pixel to its left, so the sum of
// cells 0 to x is the value for pixel x.
class Accumulator {
public:
    // Each row has two spare cells: an edge lying on x = w writes to cells w and w + 1, which
    // Resolve does not read.
    Accumulator(std::int32_t w, std::int32_t h) : w_(w), h_(h), stride_(static_cast<std::size_t>(w) + 2),
        acc_(stride_ * static_cast<std::size_t>(h), 0.0f) {}

    // One edge in box coordinates, already limited to 0 <= x <= w.
    void Line(Point p0, Point p1) {
        // A horizontal edge sweeps no area, and dxdy below would divide by zero.
        if (p0.y == p1.y) return;
        float dir = 1;
        if (p0.y > p1.y) {
            // From here the edge runs downwards; dir keeps its original direction as the sign of
            // its winding.
            std::swap(p0, p1);
            dir = -1;
        }
        if (p1.y <= 0 || p0.y >= h_) return;
        const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
        double x = p0.x;
        // An edge that starts above the box is followed down to y = 0, where the first row begins.
        if (p0.y < 0) x -= p0.y * dxdy;
        // Rounding can push x slightly past a side; the clamp keeps the cell indices inside the
        // row.
        x = std::clamp(x, 0.0, static_cast<double>(w_));
        const std::int32_t yStart = static_cast<std::int32_t>(std::max(0.0, std::floor(p0.y)));
        const std::int32_t yEnd = static_cast<std::int32_t>(std::min<double>(h_, std::ceil(p1.y)));
        for (std::int32_t y = yStart; y < yEnd; ++y) {
            float* row = acc_.data() + static_cast<std::size_t>(y) * stride_;
            // The edge's height within this row: from y = 0.25 to 1.5 it is 0.75 in row 0 and 0.5
            // in row 1.
            const double dy = std::min<double>(y + 1, p1.y) - std::max<double>(y, p0.y);
            double xnext = x + dxdy * dy;
            xnext = std::clamp(xnext, 0.0, static_cast<double>(w_));
            const double d = dy * dir;
            const double x0 = std::min(x, xnext), x1 = std::max(x, xnext);
            const double x0floor = std::floor(x0);
            const auto x0i = static_cast<std::int32_t>(x0floor);
            const double x1ceil = std::ceil(x1);
            const auto x1i = static_cast<std::int32_t>(x1ceil);
            // The edge stays in one pixel column. With d = 1 and x going from 2.2 to 2.6, xmf is
            // 0.4: cell 2 gets 0.6 and cell 3 gets 0.4, so the sum reaches the full 1 from pixel 3
            // on.
            if (x1i <= x0i + 1) {
                const double xmf = 0.5 * (x + xnext) - x0floor;
                row[x0i] += static_cast<float>(d - d * xmf);
                row[x0i + 1] += static_cast<float>(d * xmf);
            } else {
                // The edge crosses several columns and d is shared among them, the shares adding
                // up to d. With d = 1 and x from 0.5 to 2.5, s is 0.5 and both a0 and am are
                // 0.0625, so cells 0 to 3 get 0.0625, 0.4375, 0.4375 and 0.0625.
                const double s = 1 / (x1 - x0);
                const double x0f = x0 - x0floor;
                const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
                const double x1f = x1 - x1ceil + 1;
                const double am = 0.5 * s * x1f * x1f;
                row[x0i] += static_cast<float>(d * a0);
                if (x1i == x0i + 2) {
                    row[x0i + 1] += static_cast<float>(d * (1 - a0 - am));
                } else {
                    const double a1 = s * (1.5 - x0f);
                    row[x0i + 1] += static_cast<float>(d * (a1 - a0));
                    const auto ds = static_cast<float>(d * s);
                    for (std::int32_t xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += ds;
                    const double a2 = a1 + (x1i - x0i - 3) * s;
                    row[x1i - 1] += static_cast<float>(d * (1 - a2 - am));
                }
                row[x1i] += static_cast<float>(d * am);
            }
            x = xnext;
        }
    }

    void Resolve(FillRule rule, std::vector<std::uint8_t>& out) const {
        out.resize(static_cast<std::size_t>(w_) * h_);
        for (std::int32_t y = 0; y < h_; ++y) {
            const float* row = acc_.data() + static_cast<std::size_t>(y) * stride_;
            std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w_;
            float sum = 0;
            if (rule == FillRule::NonZero) {
                for (std::int32_t x = 0; x < w_; ++x) {
                    sum += row[x];
                    // Non-zero rule: a winding of 2 or -1 counts as fully covered.
                    const float c = std::min(std::fabs(sum), 1.0f);
                    dst[x] = static_cast<std::uint8_t>(c * 255 + 0.5f);
                }
            } else {
                for (std::int32_t x = 0; x < w_; ++x) {
                    sum += row[x];
                    // Even-odd rule: the winding folds with period 2, so 1.25 becomes 0.75 and 2
                    // becomes 0.
                    float c = std::fmod(std::fabs(sum), 2.0f);
                    if (c > 1) c = 2 - c;
                    dst[x] = static_cast<std::uint8_t>(c * 255 + 0.5f);
                }
            }
        }
    }

private:
    std::int32_t w_, h_;
    std::size_t stride_;
    std::vector<float> acc_;
};

// Splits an edge where it crosses the box's left and right sides and moves the outside parts
// onto them, which keeps the winding of every pixel inside. The edge keeps its direction.
void ClippedLine(Accumulator& acc, Point a, Point b, double w) {
    // Only x is clamped. An edge left of the box must keep its height, since it still counts for
    // the pixels to its right.
    auto clampX = [w](Point p) { return Point{std::clamp(p.x, 0.0, w), p.y}; };
    double cuts[2];
    int n = 0;
    // The strict comparisons leave out edges that merely touch a side and ensure that b.x - a.x is
    // not zero.
    for (const double side : {0.0, w})
        if ((a.x < side && b.x > side) || (a.x > side && b.x < side)) cuts[n++] = (side - a.x) / (b.x - a.x);
    // An edge running from right to left meets side w first, so the cuts are put in order along
    // the edge.
    if (n == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    Point from = a;
    for (int i = 0; i < n; ++i) {
        const Point to{a.x + (b.x - a.x) * cuts[i], a.y + (b.y - a.y) * cuts[i]};
        acc.Line(clampX(from), clampX(to));
        from = to;
    }
    acc.Line(clampX(from), clampX(b));
}

} // namespace

Coverage Rasterise(const std::vector<Polyline>& polygons, FillRule rule, const IntRect& clip) {
    Coverage out;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool any = false;
    for (const Polyline& poly : polygons) {
        if (poly.points.size() < 2) continue;
        bool finite = true;
        for (const Point& p : poly.points) finite &= std::isfinite(p.x) && std::isfinite(p.y);
        if (!finite) continue;
        for (const Point& p : poly.points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        any = true;
    }
    if (!any) return out;
    auto clampInt = [](double v) {
        // The limit keeps the cast, and the + 1 on the upper bounds, within 32 bits.
        return static_cast<std::int32_t>(std::clamp(v, -2e9, 2e9));
    };
    const IntRect bounds{clampInt(std::floor(x0)), clampInt(std::floor(y0)), clampInt(std::ceil(x1)) + 1,
                         clampInt(std::ceil(y1)) + 1};
    out.box = Intersect(bounds, clip);
    if (out.box.Empty()) return out;
    const std::int32_t w = out.box.Width(), h = out.box.Height();
    Accumulator acc(w, h);
    const Point origin{static_cast<double>(out.box.x0), static_cast<double>(out.box.y0)};
    for (const Polyline& poly : polygons) {
        const std::size_t n = poly.points.size();
        if (n < 2) continue;
        // The same test as in the first pass, so a polygon that was left out of the bounds adds no
        // edges either.
        bool finite = true;
        for (const Point& p : poly.points) finite &= std::isfinite(p.x) && std::isfinite(p.y);
        if (!finite) continue;
        for (std::size_t i = 0; i < n; ++i) {
            // The modulo joins the last point back to the first.
            const Point a = poly.points[i] - origin, b = poly.points[(i + 1) % n] - origin;
            ClippedLine(acc, a, b, w);
        }
    }
    acc.Resolve(rule, out.alpha);
    return out;
}

} // namespace wk::qzic::svg
