/*
 * Cuts polylines into dashes and builds the polygons that cover a stroke. StrokeOutline does not
 * read the dash fields of the style, so a dashed stroke needs its lines passed through Dash first.
 * Repeated points are dropped before directions are worked out, because Normal, Join and Cap need
 * distinct points or unit directions. Their polygons go through Outline, which fixes the winding,
 * so the helpers may list corners in either order.
 */
#include "formats/svg/stroke.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Shoelace formula, positive when the points turn from +x towards +y: (0,0), (1,0), (1,1), (0,1)
// gives 1.
double SignedArea(const std::vector<Point>& p) {
    double a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += Cross(p[i], p[(i + 1) % n]);
    return a / 2;
}

class Outline {
public:
    explicit Outline(std::vector<Polyline>& out) : out_(out) {}
    // Every piece is wound positively, so that overlaps add up instead of cancelling.
    void Add(std::vector<Point> points) {
        if (points.size() < 3) return;
        if (SignedArea(points) < 0) std::reverse(points.begin(), points.end());
        Polyline line;
        line.points = std::move(points);
        line.closed = true;
        out_.push_back(std::move(line));
    }

private:
    std::vector<Polyline>& out_;
};

int ArcSteps(double radius, double angle, double tolerance) {
    // Chord error r (1 − cos(θ/2)) ≤ tolerance.
    const double ratio = std::clamp(1 - tolerance / std::max(radius, 1e-9), -1.0, 1.0);
    // Radius 10 and tolerance 0.1 give a ratio of 0.99 and a step of about 0.283, so a full turn
    // takes ceil(22.2) = 23 chords.
    const double step = 2 * std::acos(ratio);
    const int n = step > 1e-6 ? static_cast<int>(std::ceil(std::fabs(angle) / step)) : 64;
    return std::clamp(n, 1, 256);
}

void Disc(Outline& outline, Point c, double r, double tolerance) {
    const int n = std::max(8, ArcSteps(r, 2 * Pi, tolerance));
    std::vector<Point> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * Pi * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    outline.Add(std::move(pts));
}

// The segment's direction turned from +x towards +y, at length hw: (0,0) to (4,0) with hw = 1
// gives (0,1). Equal points would divide by zero.
Point Normal(Point a, Point b, double hw) {
    const Point d = b - a;
    const double len = Norm(d);
    return {-d.y / len * hw, d.x / len * hw};
}

void Join(Outline& outline, Point p, Point inDir, Point outDir, const StrokeStyle& style, double tolerance) {
    const double hw = style.width / 2;
    const double turn = Cross(inDir, outDir);
    const double cosine = std::clamp(Dot(inDir, outDir), -1.0, 1.0);
    // A full reversal has a turn of 0 too, but its cosine is -1, so it goes on and a round join
    // gives it a half disc.
    if (std::fabs(turn) < 1e-12 && cosine > 0) return; // straight on
    // The outer side is left of the direction for a right turn and right for a left turn.
    const double side = turn > 0 ? -1 : 1;
    const Point n1{-inDir.y * hw * side, inDir.x * hw * side};
    const Point n2{-outDir.y * hw * side, outDir.x * hw * side};
    const double angle = std::acos(cosine); // the turn, 0 to π
    LineJoin join = style.join;
    if (angle < 0.1) join = LineJoin::Bevel; // a gap that small looks the same joined any way
    if (join == LineJoin::Round) {
        const int steps = ArcSteps(hw, angle, tolerance);
        std::vector<Point> pts{p};
        const double a0 = std::atan2(n1.y, n1.x);
        // The outer normal turns the same way as the path. From direction (1,0) to (0,1) turn is 1
        // and side -1, so with hw = 1 the arc runs from (0,-1) through +π/2 to (1,0).
        const double sweep = -side * angle;
        for (int i = 0; i <= steps; ++i) {
            const double a = a0 + sweep * i / steps;
            pts.push_back({p.x + hw * std::cos(a), p.y + hw * std::sin(a)});
        }
        outline.Add(std::move(pts));
        return;
    }
    if (join == LineJoin::Miter) {
        // Miter length / stroke width = 1 / sin(θ/2), θ the angle between the segments.
        const double theta = Pi - angle;
        // A right angle gives 1 / sin(π/4) ≈ 1.414, within a limit of 4. Below about 29° between
        // the segments the ratio passes 4 and the corner falls through to the bevel.
        const double ratio = 1 / std::max(std::sin(theta / 2), 1e-12);
        if (ratio <= style.miterLimit) {
            const Point bisector = (n1 + n2) * 0.5;
            const double bl = Norm(bisector);
            if (bl > 1e-12) {
                const Point tip = p + bisector * (hw * ratio / bl);
                outline.Add({p, p + n1, tip, p + n2});
                return;
            }
        }
    }
    outline.Add({p, p + n1, p + n2});
}

// `dir` is a unit vector pointing out of the line. Butt adds nothing, as the segment's rectangle
// already ends at p.
void Cap(Outline& outline, Point p, Point dir, const StrokeStyle& style, double tolerance) {
    const double hw = style.width / 2;
    if (style.cap == LineCap::Round) {
        Disc(outline, p, hw, tolerance);
    } else if (style.cap == LineCap::Square) {
        const Point n{-dir.y * hw, dir.x * hw};
        const Point ext = dir * hw;
        outline.Add({p + n, p + n + ext, p - n + ext, p - n});
    }
}

} // namespace

std::vector<Polyline> Dash(const std::vector<Polyline>& lines, const std::vector<double>& dashes, double offset,
                           std::size_t maxPieces) {
    std::vector<Polyline> out;
    double total = 0;
    for (double d : dashes) total += d;
    if (!(total > 0)) return lines;
    for (const Polyline& line : lines) {
        std::vector<Point> pts = line.points;
        // The first point is repeated so that the closing edge is dashed too.
        if (line.closed && !pts.empty()) pts.push_back(pts.front());
        // Where in the pattern the subpath starts.
        double phase = std::fmod(offset, total);
        // fmod keeps the sign of the offset: -3 with dashes 5, 5 becomes 7, which passes the first
        // 5 and starts 2 into the gap with 3 left.
        if (phase < 0) phase += total;
        std::size_t index = 0;
        while (phase >= dashes[index]) {
            phase -= dashes[index];
            index = (index + 1) % dashes.size();
        }
        double left = dashes[index] - phase;
        // Even entries are dashes and odd ones gaps. The toggling of `on` below stays in step with
        // index only when the count is even.
        bool on = index % 2 == 0;
        Polyline current;
        if (on && !pts.empty()) current.points.push_back(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i) {
            Point a = pts[i - 1];
            const Point b = pts[i];
            double segment = Norm(b - a);
            while (segment > left) {
                const Point m = a + (b - a) * (left / segment);
                if (on) {
                    // A zero-length dash comes out as two equal points, which StrokeOutline shows
                    // as a dot for round or square caps.
                    current.points.push_back(m);
                    out.push_back(std::move(current));
                    current = {};
                    if (out.size() >= maxPieces) return out;
                } else {
                    current.points.push_back(m);
                }
                segment -= left;
                a = m;
                index = (index + 1) % dashes.size();
                left = dashes[index];
                on = !on;
            }
            left -= segment;
            if (on) current.points.push_back(b);
        }
        if (on && current.points.size() >= 2) out.push_back(std::move(current));
    }
    return out;
}

std::vector<Polyline> StrokeOutline(const std::vector<Polyline>& lines, const StrokeStyle& style, double tolerance) {
    std::vector<Polyline> out;
    Outline outline(out);
    const double hw = style.width / 2;
    if (!(hw > 0)) return out;
    for (const Polyline& line : lines) {
        // Consecutive equal points carry no direction.
        std::vector<Point> pts;
        pts.reserve(line.points.size());
        for (const Point& p : line.points)
            if (pts.empty() || Norm(p - pts.back()) > 1e-9) pts.push_back(p);
        bool closed = line.closed;
        // A closing point equal to the first would make a last segment of no length, and dir()
        // would divide by zero.
        if (closed && pts.size() > 1 && Norm(pts.front() - pts.back()) <= 1e-9) pts.pop_back();
        if (pts.size() < 2) {
            // A zero-length subpath shows its caps, round or square, and nothing for butt.
            if (!line.points.empty() && style.cap != LineCap::Butt) {
                const Point p = line.points.front();
                if (style.cap == LineCap::Round) Disc(outline, p, hw, tolerance);
                else outline.Add({{p.x - hw, p.y - hw}, {p.x + hw, p.y - hw}, {p.x + hw, p.y + hw}, {p.x - hw, p.y + hw}});
            }
            continue;
        }
        // Two points enclose nothing, so the line is stroked once and gets caps in place of joins.
        if (closed && pts.size() < 3) closed = false;
        const std::size_t n = pts.size();
        const std::size_t segments = closed ? n : n - 1;
        auto dir = [&](std::size_t i) {
            const Point d = pts[(i + 1) % n] - pts[i];
            return d * (1 / Norm(d));
        };
        for (std::size_t i = 0; i < segments; ++i) {
            const Point a = pts[i], b = pts[(i + 1) % n];
            const Point nrm = Normal(a, b, hw);
            outline.Add({a + nrm, b + nrm, b - nrm, a - nrm});
        }
        // A closed line has a join at each point, the last segment leading into point 0; an open
        // one has them only at points 1 to n - 2.
        for (std::size_t i = closed ? 0 : 1; i < n - (closed ? 0 : 1); ++i) {
            const std::size_t prev = (i + n - 1) % n;
            Join(outline, pts[i], dir(prev), dir(i), style, tolerance);
        }
        if (!closed) {
            Cap(outline, pts.front(), dir(0) * -1, style, tolerance);
            Cap(outline, pts.back(), dir(n - 2), style, tolerance);
        }
    }
    return out;
}

} // namespace wk::qzic::svg
