/*
 * Turns a basic shape element into a path in user units, or into nothing when its tag or
 * attributes rule a drawing out. Attributes are first resolved to numbers against the viewport and
 * font size, then the outline is built from lines and cubic curves. Path data takes another route:
 * it is parsed once per node and then answered from a cache, so the document has to outlive the
 * builder and keep its path data unchanged.
 */
#include "formats/svg/svg_shapes.h"

#include <cmath>

namespace wk::qzic::svg {

namespace {

constexpr double Kappa = 0.5522847498307936; // 4 (√2 − 1) / 3: cubic quarter circles

// Runs from the rightmost point through bottom, left and top, with y growing downwards. For radius
// 10 around the origin the first quarter goes from (10, 0) by the control points (10, 5.52) and
// (5.52, 10) to (0, 10).
void Ellipse(Path& p, double cx, double cy, double rx, double ry) {
    p.MoveTo({cx + rx, cy});
    p.CubicTo({cx + rx, cy + ry * Kappa}, {cx + rx * Kappa, cy + ry}, {cx, cy + ry});
    p.CubicTo({cx - rx * Kappa, cy + ry}, {cx - rx, cy + ry * Kappa}, {cx - rx, cy});
    p.CubicTo({cx - rx, cy - ry * Kappa}, {cx - rx * Kappa, cy - ry}, {cx, cy - ry});
    p.CubicTo({cx + rx * Kappa, cy - ry}, {cx + rx, cy - ry * Kappa}, {cx + rx, cy});
    p.Close();
}

} // namespace

std::optional<Path> ShapeBuilder::Geometry(std::uint32_t node, const Style& style, double vw, double vh) {
    const std::string_view tag = doc_.Tag(node);
    // Reference for lengths that are neither horizontal nor vertical, here the circle's radius: a
    // 700 × 100 viewport gives √(500000 / 2) = 500.
    const double diag = std::sqrt((vw * vw + vh * vh) / 2);
    // A missing attribute and one that does not parse both give `otherwise`.
    auto length = [&](std::string_view name, double reference, double otherwise) -> double {
        const std::string* v = doc_.Attr(node, name);
        if (!v) return otherwise;
        const std::optional<Length> l = ParseLength(*v);
        if (!l) return otherwise;
        return ToUserUnits(*l, reference, style.fontSize);
    };
    Path p;
    if (tag == "path") {
        const auto cached = paths_.find(node);
        // Empty results are cached too, so a path without usable data is not parsed again. The
        // node alone is a sufficient key because the parsing takes neither style nor viewport.
        if (cached != paths_.end()) return cached->second.Empty() ? std::nullopt : std::optional<Path>(cached->second);
        const std::string* d = doc_.Attr(node, "d");
        p = d ? ParsePathData(*d) : Path{};
        paths_.emplace(node, p);
        if (p.Empty()) return std::nullopt;
        return p;
    }
    if (tag == "rect") {
        const double x = length("x", vw, 0), y = length("y", vh, 0);
        const double w = length("width", vw, 0), h = length("height", vh, 0);
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // sizes.
        if (!(w > 0) || !(h > 0)) return std::nullopt;
        const bool hasRx = doc_.Attr(node, "rx") != nullptr, hasRy = doc_.Attr(node, "ry") != nullptr;
        double rx = length("rx", vw, 0), ry = length("ry", vh, 0);
        if (rx < 0) rx = 0, ry = hasRy ? ry : 0;
        if (ry < 0) ry = 0;
        // A single given radius serves both axes, and this has to come before the clamping: a 100
        // × 20 rectangle with rx = 30 gets ry = 30, then clamps to rx = 30 and ry = 10.
        if (hasRx && !hasRy) ry = rx;
        if (hasRy && !hasRx) rx = ry;
        rx = std::min(rx, w / 2);
        ry = std::min(ry, h / 2);
        // One radius of zero is enough for square corners.
        if (rx > 0 && ry > 0) {
            p.MoveTo({x + rx, y});
            p.LineTo({x + w - rx, y});
            p.CubicTo({x + w - rx + rx * Kappa, y}, {x + w, y + ry - ry * Kappa}, {x + w, y + ry});
            p.LineTo({x + w, y + h - ry});
            p.CubicTo({x + w, y + h - ry + ry * Kappa}, {x + w - rx + rx * Kappa, y + h}, {x + w - rx, y + h});
            p.LineTo({x + rx, y + h});
            p.CubicTo({x + rx - rx * Kappa, y + h}, {x, y + h - ry + ry * Kappa}, {x, y + h - ry});
            p.LineTo({x, y + ry});
            p.CubicTo({x, y + ry - ry * Kappa}, {x + rx - rx * Kappa, y}, {x + rx, y});
            p.Close();
        } else {
            p.MoveTo({x, y});
            p.LineTo({x + w, y});
            p.LineTo({x + w, y + h});
            p.LineTo({x, y + h});
            p.Close();
        }
        return p;
    }
    if (tag == "circle") {
        const double r = length("r", diag, 0);
        if (!(r > 0)) return std::nullopt;
        Ellipse(p, length("cx", vw, 0), length("cy", vh, 0), r, r);
        return p;
    }
    if (tag == "ellipse") {
        // The -1 marks a radius that is missing or unreadable; if both are, neither gets replaced
        // and the check below returns nothing.
        double rx = length("rx", vw, -1), ry = length("ry", vh, -1);
        if (rx < 0 && ry >= 0) rx = ry; // auto takes the other radius
        if (ry < 0 && rx >= 0) ry = rx;
        if (!(rx > 0) || !(ry > 0)) return std::nullopt;
        Ellipse(p, length("cx", vw, 0), length("cy", vh, 0), rx, ry);
        return p;
    }
    if (tag == "line") {
        p.MoveTo({length("x1", vw, 0), length("y1", vh, 0)});
        p.LineTo({length("x2", vw, 0), length("y2", vh, 0)});
        return p;
    }
    if (tag == "polyline" || tag == "polygon") {
        const std::string* points = doc_.Attr(node, "points");
        if (!points) return std::nullopt;
        const std::vector<double> v = ParseNumberList(*points);
        // Two points are the minimum. An unpaired last number is dropped: with five numbers the
        // loop stops after the second point.
        if (v.size() < 4) return std::nullopt;
        p.MoveTo({v[0], v[1]});
        for (std::size_t i = 2; i + 1 < v.size(); i += 2) p.LineTo({v[i], v[i + 1]});
        if (tag == "polygon") p.Close();
        return p;
    }
    return std::nullopt;
}

} // namespace wk::qzic::svg
