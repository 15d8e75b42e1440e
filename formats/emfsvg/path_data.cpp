/*
 * Writes SVG path data and breaks rectangles, ellipses, rounded rectangles and arcs down into
 * lines and cubics. Shapes are worked out in logical coordinates and only their points go through
 * the transform, which is exact because an affine map of a Bézier curve is the curve of the mapped
 * points. Ellipse turns points into parameter angles, and AppendSweep continues from the current
 * point, so its callers first move or draw a line to the start of the sweep. The hatch cells stand
 * apart: their coordinates are written untransformed.
 */
#include "formats/emfsvg/path_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/emfsvg/svg_text.h"

namespace wk::qzic::emfsvg {

// A zero command writes only the coordinates, which SVG reads as more arguments of the command
// before; Cubic relies on this for its second and third points.
void PathData::Put(char command, Point p) {
    const Point d = m_.Apply(p);
    if (!d_.empty()) d_ += ' ';
    if (command) d_ += command;
    AppendNumber(d_, d.x);
    d_ += ' ';
    AppendNumber(d_, d.y);
}
void PathData::Move(Point p) { Put('M', p); }
void PathData::Line(Point p) { Put('L', p); }
void PathData::Cubic(Point a, Point b, Point c) {
    Put('C', a);
    Put(0, b);
    Put(0, c);
}
void PathData::Close() {
    if (!d_.empty()) d_ += " Z";
}

// Four corners rather than two, since the transform may rotate or shear the box.
void AppendRectangle(PathData& path, const Box& b) {
    path.Move({b.left, b.top});
    path.Line({b.right, b.top});
    path.Line({b.right, b.bottom});
    path.Line({b.left, b.bottom});
    path.Close();
}

namespace {

struct Ellipse {
    double cx, cy, rx, ry;
    explicit Ellipse(const Box& b)
        : cx((b.left + b.right) / 2), cy((b.top + b.bottom) / 2), rx(std::fabs(b.right - b.left) / 2),
          ry(std::fabs(b.bottom - b.top) / 2) {}
    Point At(double t) const { return {cx + rx * std::cos(t), cy + ry * std::sin(t)}; }
    // The parameter of the point where the ray from the centre through p meets the ellipse.
    double Angle(Point p) const {
        // A flat ellipse would divide by zero below, so the plain direction is used.
        if (rx == 0 || ry == 0) return std::atan2(p.y - cy, p.x - cx);
        // Dividing by the radii maps the ellipse to a unit circle. In a box of 200 × 100 the
        // corner (200, 100) gives 45 degrees, though the ray itself falls at about 27.
        return std::atan2((p.y - cy) / ry, (p.x - cx) / rx);
    }
};

// Cubic segments of at most a quarter turn from t0 by sweep (radians; negative is
// counterclockwise on a y-down screen). Angles that are not numbers (files store them as floats)
// give no segment.
void AppendSweep(PathData& path, const Ellipse& e, double t0, double sweep) {
    if (!std::isfinite(t0) || !std::isfinite(sweep)) return;
    // The 1e-9 keeps rounding from adding a piece: a full turn gives 4, not 5. The lower bound of
    // 1 keeps the division below valid for a zero sweep.
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)), 1, 8);
    const double step = sweep / pieces;
    // Handle length as a fraction of the radius, about 0.5523 for a quarter turn. It takes the
    // sign of the step, so a reversed sweep needs no case of its own.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a = t0 + step * i, b = a + step;
        const Point p0 = e.At(a), p3 = e.At(b);
        // The handles lie on the tangents, forward from p0 and back from p3.
        const Point p1{p0.x - k * e.rx * std::sin(a), p0.y + k * e.ry * std::cos(a)};
        const Point p2{p3.x + k * e.rx * std::sin(b), p3.y - k * e.ry * std::cos(b)};
        path.Cubic(p1, p2, p3);
    }
}

} // namespace

void AppendEllipse(PathData& path, const Box& box) {
    const Ellipse e(box);
    path.Move(e.At(0));
    AppendSweep(path, e, 0, 2 * std::numbers::pi);
    path.Close();
}

void AppendRoundRect(PathData& path, const Box& b, double cw, double ch) {
    // The box may arrive with its sides swapped; the clockwise walk below needs them in order.
    const double l = std::min(b.left, b.right), r = std::max(b.left, b.right);
    const double t = std::min(b.top, b.bottom), bo = std::max(b.top, b.bottom);
    // Corners are capped at half a side: a corner width of 40 in a box 30 wide gives rx = 15, and
    // the straight edge shrinks to nothing.
    const double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (bo - t) / 2);
    const double pi = std::numbers::pi;
    path.Move({l + rx, t});
    path.Line({r - rx, t});
    // Each corner is a quarter of a small ellipse fitted into it, here from the top (-90 degrees)
    // to the right (0). The other three follow clockwise, each beginning where the last line
    // ended.
    AppendSweep(path, Ellipse({r - 2 * rx, t, r, t + 2 * ry}), -pi / 2, pi / 2);
    path.Line({r, bo - ry});
    AppendSweep(path, Ellipse({r - 2 * rx, bo - 2 * ry, r, bo}), 0, pi / 2);
    path.Line({l + rx, bo});
    AppendSweep(path, Ellipse({l, bo - 2 * ry, l + 2 * rx, bo}), pi / 2, pi / 2);
    path.Line({l, t + ry});
    AppendSweep(path, Ellipse({l, t, l + 2 * rx, t + 2 * ry}), pi, pi / 2);
    path.Close();
}

Point AppendArc(PathData& path, const Box& box, Point start, Point end, bool clockwise, ArcKind kind, bool connect) {
    const Ellipse e(box);
    const double t0 = e.Angle(start);
    double t1 = e.Angle(end);
    // The loops below give the sweep the sign of its direction: from 0 to 90 degrees
    // counterclockwise is 90 - 360 = -270. Equal angles become a full turn. With a NaN the
    // comparisons fail, so the loops end and AppendSweep adds nothing.
    double sweep = t1 - t0;
    // y points down: counterclockwise on screen is a decreasing angle.
    if (clockwise) {
        while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
    } else {
        while (sweep >= -1e-12) sweep -= 2 * std::numbers::pi;
    }
    // A pie starts at the centre, so that closing it draws the second radius; for a chord the same
    // Close draws the straight side. Pie is tested first and therefore ignores `connect`.
    if (kind == ArcKind::Pie) {
        path.Move({e.cx, e.cy});
        path.Line(e.At(t0));
    } else if (connect) {
        path.Line(e.At(t0));
    } else {
        path.Move(e.At(t0));
    }
    AppendSweep(path, e, t0, sweep);
    if (kind != ArcKind::Open) path.Close();
    return e.At(t0 + sweep);
}

Point AppendAngleArc(PathData& path, Point c, double radius, double startDegrees, double sweepDegrees) {
    const double r = std::fabs(radius);
    const Ellipse e({c.x - r, c.y - r, c.x + r, c.y + r});
    // Angles count counterclockwise from the x axis, on a y-down screen a negative parameter.
    const double t0 = -startDegrees * std::numbers::pi / 180, sweep = -std::clamp(sweepDegrees, -3600.0, 3600.0) * std::numbers::pi / 180;
    // Begins with a line, so the path must already have a current point. A start of 90 degrees
    // gives t0 = -pi/2, the top of the circle.
    path.Line(e.At(t0));
    // A zero sweep leaves just the line; AppendSweep would add a cubic of no length.
    if (sweep != 0) AppendSweep(path, e, t0, sweep);
    return e.At(t0 + sweep);
}

std::string HatchCell(std::uint32_t style) {
    std::string d;
    // One digit per coordinate is enough only because x and y stay within 0 to 7.
    const auto pixel = [&d](int x, int y) {
        d += 'M';
        d += static_cast<char>('0' + x);
        d += ' ';
        d += static_cast<char>('0' + y);
        d += "h1v1h-1z";
    };
    for (int i = 0; i < 8; ++i) {
        if (style == 0 || style == 4) pixel(i, 3);
        if (style == 1 || style == 4) pixel(3, i);
        if (style == 2 || style == 5) pixel(i, i);
        if (style == 3 || style == 5) pixel(7 - i, i);
        // Two dots a step: i = 1 marks (1, 3) and (7, 1).
        if (style > 5) pixel(i, (i * 3) % 8), pixel((i * 5 + 2) % 8, i);
    }
    return d;
}

} // namespace wk::qzic::emfsvg
