#pragma once
// Points, affine transforms and paths of the SVG engine. A path is a list of subpaths of
// move, line, cubic and close commands (quadratics and arcs become cubics when read).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace wk::qzic::svg {

struct Point {
    double x = 0, y = 0;
};

inline Point operator+(Point a, Point b) noexcept { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) noexcept { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double s) noexcept { return {a.x * s, a.y * s}; }
inline double Dot(Point a, Point b) noexcept { return a.x * b.x + a.y * b.y; }
inline double Cross(Point a, Point b) noexcept { return a.x * b.y - a.y * b.x; }
inline double Norm(Point a) noexcept { return std::hypot(a.x, a.y); }

// x' = a x + c y + e, y' = b x + d y + f (the SVG matrix(a b c d e f)).
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point Apply(Point p) const noexcept { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    Point ApplyVector(Point p) const noexcept { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // this × other: `other` is applied first.
    Transform operator*(const Transform& o) const noexcept {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.e + c * o.f + e,
                b * o.e + d * o.f + f};
    }
    double Determinant() const noexcept { return a * d - b * c; }
    bool Invertible() const noexcept { return std::isfinite(Determinant()) && std::fabs(Determinant()) > 1e-12; }
    Transform Inverse() const noexcept {
        const double det = Determinant();
        if (!(std::fabs(det) > 1e-300)) return {0, 0, 0, 0, 0, 0};
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
    }
    // The mean scale factor, for flattening tolerances and stroke widths in lengths.
    double Scale() const noexcept { return std::sqrt(std::fabs(Determinant())); }
    double MaxScale() const noexcept {
        return std::max(std::hypot(a, b), std::hypot(c, d));
    }

    static Transform Translate(double x, double y) noexcept { return {1, 0, 0, 1, x, y}; }
    static Transform Scaling(double x, double y) noexcept { return {x, 0, 0, y, 0, 0}; }
    static Transform Rotate(double degrees) noexcept {
        const double r = degrees * 3.14159265358979323846 / 180;
        return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    }
};

enum class Verb : std::uint8_t { Move, Line, Cubic, Close };

struct Path {
    std::vector<Verb> verbs;
    std::vector<Point> points; // Move and Line take one, Cubic three, Close none

    bool Empty() const noexcept { return verbs.empty(); }
    void MoveTo(Point p) {
        verbs.push_back(Verb::Move);
        points.push_back(p);
    }
    void LineTo(Point p) {
        verbs.push_back(Verb::Line);
        points.push_back(p);
    }
    void CubicTo(Point c1, Point c2, Point p) {
        verbs.push_back(Verb::Cubic);
        points.push_back(c1);
        points.push_back(c2);
        points.push_back(p);
    }
    void QuadTo(Point from, Point c, Point p) {
        CubicTo(from + (c - from) * (2.0 / 3), p + (c - p) * (2.0 / 3), p);
    }
    void Close() { verbs.push_back(Verb::Close); }
    void Append(const Path& other, const Transform& t);
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// The smallest rectangle holding the points added to it.
class Extent {
public:
    void Add(Point p) {
        x0_ = std::min(x0_, p.x);
        y0_ = std::min(y0_, p.y);
        x1_ = std::max(x1_, p.x);
        y1_ = std::max(y1_, p.y);
        any_ = true;
    }
    bool empty() const { return !any_; }
    // An empty extent is the empty rectangle at the origin.
    Rect rect() const { return any_ ? Rect{x0_, y0_, x1_ - x0_, y1_ - y0_} : Rect{}; }

private:
    double x0_ = 1e300, y0_ = 1e300, x1_ = -1e300, y1_ = -1e300;
    bool any_ = false;
};

// The bounding box of the path's points (control points included) after `t`; false when empty.
bool Bounds(const Path& path, const Transform& t, Rect& out);

// An elliptical arc of the path data (SVG 1.1 F.6.5) from `from` to `to`, appended as cubics.
void AppendArc(Path& path, Point from, double rx, double ry, double xAxisRotation, bool largeArc, bool sweep,
               Point to);

// The polylines of a path after `t`, curves split until they deviate by less than `tolerance`.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};
std::vector<Polyline> Flatten(const Path& path, const Transform& t, double tolerance);

} // namespace wk::qzic::svg
