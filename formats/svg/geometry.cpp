/*
 * Builds and measures paths, turns elliptical arcs into cubics and breaks paths into polylines.
 * Verbs and points are two streams read side by side, so code that adds a verb must add its points
 * in the same order. AppendArc writes through the Path methods that keep this pairing, and Flatten
 * relies on it. Points are transformed before anything is measured, so boxes and tolerances are in
 * transformed units.
 */
#include "formats/svg/geometry.h"

#include <algorithm>

namespace wk::qzic::svg {

namespace {
constexpr double Pi = 3.14159265358979323846;
}

// `other` must be a different path, since a vector cannot insert a range of itself.
void Path::Append(const Path& other, const Transform& t) {
    verbs.insert(verbs.end(), other.verbs.begin(), other.verbs.end());
    points.reserve(points.size() + other.points.size());
    for (const Point& p : other.points) points.push_back(t.Apply(p));
}

bool Bounds(const Path& path, const Transform& t, Rect& out) {
    Extent extent;
    for (const Point& p : path.points) extent.Add(t.Apply(p));
    if (extent.empty()) return false;
    out = extent.rect();
    return true;
}

void AppendArc(Path& path, Point from, double rx, double ry, double rotation, bool largeArc, bool sweep, Point to) {
    // F.6.2: out-of-range parameters.
    if (from.x == to.x && from.y == to.y) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
        path.LineTo(to);
        return;
    }
    const double phi = rotation * Pi / 180, cp = std::cos(phi), sp = std::sin(phi);
    // F.6.5.1: the midpoint in the ellipse's axes.
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    // F.6.6: radii too small are scaled up.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // A chord of 4 with radii of 1 gives |x1| = 2 and lambda = 4, so both radii double to 2 and
    // the ellipse just spans the chord.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // F.6.5.2: the centre.
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding after the scaling can leave num just below zero, and its root would be NaN. Two
    // centres fit the end points; the flags choose one through the sign.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cp * cxp - sp * cyp + (from.x + to.x) / 2, cy = sp * cxp + cp * cyp + (from.y + to.y) / 2;
    // F.6.5.5/6: start angle and sweep.
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry, vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta = angle(1, 0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // atan2 gives the shorter way round, so a full turn is added or taken off when its sign goes
    // against the flag: -π/2 with sweep set becomes 3π/2.
    if (!sweep && delta > 0) delta -= 2 * Pi;
    if (sweep && delta < 0) delta += 2 * Pi;
    if (!std::isfinite(theta) || !std::isfinite(delta)) {
        path.LineTo(to);
        return;
    }
    // The 1e-9 keeps rounding from splitting an exact half turn into three pieces. For a quarter
    // turn k = 4/3 · tan(π/8) ≈ 0.5523; a negative step makes k negative, so the same formulas
    // serve both directions.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (Pi / 2) - 1e-9)));
    const double step = delta / segments, k = 4.0 / 3 * std::tan(step / 4);
    auto onEllipse = [&](double t) {
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        return Point{cp * x - sp * y + cx, sp * x + cp * y + cy};
    };
    auto tangent = [&](double t) {
        const double x = -rx * std::sin(t), y = ry * std::cos(t);
        return Point{cp * x - sp * y, sp * x + cp * y};
    };
    double t0 = theta;
    for (int i = 0; i < segments; ++i) {
        const double t1 = t0 + step;
        const Point p0 = onEllipse(t0), p1 = i + 1 == segments ? to : onEllipse(t1);
        path.CubicTo(p0 + tangent(t0) * k, p1 - tangent(t1) * k, p1);
        t0 = t1;
    }
}

std::vector<Polyline> Flatten(const Path& path, const Transform& t, double tolerance) {
    std::vector<Polyline> out;
    std::size_t pi = 0;
    Point start{}, current{};
    auto open = [&](Point p) {
        if (out.empty() || !out.back().points.empty()) out.emplace_back();
        out.back().points.push_back(p);
    };
    for (const Verb verb : path.verbs) {
        switch (verb) {
        case Verb::Move:
            current = start = t.Apply(path.points[pi++]);
            // A move right after a move or a close leaves a lone point; clearing it lets open()
            // reuse that polyline.
            if (!out.empty() && out.back().points.size() == 1) out.back().points.clear();
            open(current);
            break;
        case Verb::Line:
            if (out.empty()) open(current);
            current = t.Apply(path.points[pi++]);
            out.back().points.push_back(current);
            break;
        case Verb::Cubic: {
            if (out.empty()) open(current);
            const Point p0 = current, p1 = t.Apply(path.points[pi]), p2 = t.Apply(path.points[pi + 1]),
                        p3 = t.Apply(path.points[pi + 2]);
            pi += 3;
            const Point d1 = p0 - p1 * 2 + p2, d2 = p1 - p2 * 2 + p3;
            const double dd = std::max(Norm(d1), Norm(d2));
            // The second derivative is at most 6·dd, so n chords deviate by at most 0.75·dd/n².
            // With dd = 10 and a tolerance of 0.1 that is sqrt(75) ≈ 8.66, so 9 steps.
            double n = std::ceil(std::sqrt(0.75 * dd / tolerance));
            // The negated test also catches NaN. Evenly spaced points on a line give 0 and take
            // one step.
            if (!(n >= 1)) n = 1;
            if (n > 500) n = 500;
            const int steps = static_cast<int>(n);
            auto& pts = out.back().points;
            for (int i = 1; i < steps; ++i) {
                const double s = static_cast<double>(i) / steps, r = 1 - s;
                const double a = r * r * r, b = 3 * r * r * s, c = 3 * r * s * s, d = s * s * s;
                pts.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
            pts.push_back(p3);
            current = p3;
            break;
        }
        case Verb::Close:
            if (!out.empty() && !out.back().points.empty()) {
                out.back().closed = true;
                current = start;
                out.emplace_back();
                out.back().points.push_back(start);
            }
            break;
        }
    }
    // A trailing lone point after a close is no subpath of its own.
    while (!out.empty() && out.back().points.size() == 1 && !out.back().closed) out.pop_back();
    return out;
}

} // namespace wk::qzic::svg
