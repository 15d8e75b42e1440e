/*
 * Turns a path into straight segments, each stored with the distance at which it starts, so that a
 * distance can be turned into a point and a direction. The constructor flattens the path and lays
 * its polylines end to end; gaps between subpaths add no length. At only searches that finished
 * list.
 */
#include "formats/svg/path_measure.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

constexpr std::size_t MaxPoints = 1'000'000;

// The flattening tolerance: a hundredth of a unit, or coarser where that would make more than
// MaxPoints points (the points a cubic takes grow with the root of its size over the tolerance).
double Tolerance(const Path& path, const Transform& t) {
    double roots = 0;
    std::size_t pi = 0;
    Point current{};
    for (const Verb verb : path.verbs) {
        if (verb == Verb::Cubic) {
            const Point p1 = t.Apply(path.points[pi]), p2 = t.Apply(path.points[pi + 1]), p3 = t.Apply(path.points[pi + 2]);
            const double dd = std::max(Norm(current - p1 * 2 + p2), Norm(p1 - p2 * 2 + p3));
            if (std::isfinite(dd)) roots += std::sqrt(0.75 * dd);
            current = p3;
            pi += 3;
        } else if (verb != Verb::Close) {
            current = t.Apply(path.points[pi++]);
        }
    }
    // Solves roots / sqrt(tolerance) = MaxPoints for the tolerance: roots of 200,000 give 0.2,
    // hence 0.04.
    const double least = roots / static_cast<double>(MaxPoints);
    return std::max(0.01, least * least);
}

} // namespace

PathMeasure::PathMeasure(const Path& path, const Transform& t, bool reversed) {
    std::vector<Polyline> lines = Flatten(path, t, Tolerance(path, t));
    if (reversed) {
        std::reverse(lines.begin(), lines.end());
        for (Polyline& l : lines) {
            // Makes the closing edge explicit before reversing, so the walk keeps its starting
            // point: A B C becomes A C B A.
            if (l.closed && !l.points.empty()) l.points.push_back(l.points.front());
            l.closed = false;
            std::reverse(l.points.begin(), l.points.end());
        }
    }
    for (const Polyline& l : lines) {
        const std::size_t n = l.points.size();
        for (std::size_t i = 0; i + 1 < n + (l.closed ? 1 : 0); ++i) {
            const Point a = l.points[i], b = l.points[(i + 1) % n];
            const double d = Norm(b - a);
            // A zero length would make At divide by zero, and a non-finite one would spoil every
            // later start.
            if (!(d > 0) || !std::isfinite(d)) continue;
            segments_.push_back({a, b, length_});
            length_ += d;
        }
    }
}

bool PathMeasure::At(double distance, Point& point, double& degrees) const {
    // The negated comparison also rejects NaN.
    if (segments_.empty() || !(distance >= 0) || distance > length_) return false;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), distance,
                               [](double d, const Segment& s) { return d < s.start; });
    // Picks the last segment starting at or before the distance, so at a joint the later segment
    // gives the direction.
    const Segment& s = *(it == segments_.begin() ? it : it - 1);
    const Point dir = s.to - s.from;
    const double len = Norm(dir);
    point = s.from + dir * ((distance - s.start) / len);
    degrees = std::atan2(dir.y, dir.x) * 180 / 3.14159265358979323846;
    return true;
}

} // namespace wk::qzic::svg
