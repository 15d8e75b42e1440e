/*
 * Supplies geometry for drawing: a check that a transform is finite, a rectangle as a closed path,
 * bounds of flattened curves and a marker angle for each vertex. The bounds take two passes, a
 * coarse box that sets the flattening tolerance and then the extent of the flattened points. The
 * vertex walk reads verbs and points in step, so a path must hold one point per move or line,
 * three per cubic and none per close.
 */
#include "formats/svg/tree_geometry.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {
constexpr double Pi = 3.14159265358979323846;
}

bool Finite(const Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.e) &&
           std::isfinite(t.f);
}

Path RectPath(const Rect& r) {
    Path p;
    p.MoveTo({r.x, r.y});
    p.LineTo({r.x + r.w, r.y});
    p.LineTo({r.x + r.w, r.y + r.h});
    p.LineTo({r.x, r.y + r.h});
    p.Close();
    return p;
}

bool CurveBounds(const Path& path, const Transform& t, Rect& out) {
    Rect coarse;
    if (!Bounds(path, t, coarse)) return false;
    // The tolerance is a thousandth of the larger side after the transform, so a 200 by 50 box is
    // flattened to 0.2. The small constant keeps it above zero when the box has no size.
    const double tolerance = std::max(coarse.w, coarse.h) / 1000 + 1e-9;
    Extent extent;
    for (const Polyline& line : Flatten(path, t, tolerance))
        for (const Point& p : line.points) extent.Add(p);
    out = extent.rect();
    return !extent.empty();
}

std::vector<Vertex> PathVertices(const Path& path) {
    // Each vertex with its incoming and outgoing directions.
    struct Raw {
        Point at, in, out;
        bool hasIn = false, hasOut = false;
    };
    // A vertex's incoming direction is known when it is added; its outgoing one is filled in
    // through raw.back() by the verb that follows.
    std::vector<Raw> raw;
    std::size_t pi = 0;
    Point current{}, start{};
    std::size_t startIndex = 0;
    for (const Verb v : path.verbs) {
        switch (v) {
        case Verb::Move:
            current = start = path.points[pi++];
            startIndex = raw.size();
            raw.push_back({current, {}, {}});
            break;
        case Verb::Line: {
            const Point p = path.points[pi++];
            if (!raw.empty()) {
                raw.back().out = p - current;
                raw.back().hasOut = true;
            }
            raw.push_back({p, p - current, {}, true, false});
            current = p;
            break;
        }
        case Verb::Cubic: {
            const Point c1 = path.points[pi], c2 = path.points[pi + 1], p = path.points[pi + 2];
            pi += 3;
            // A control point lying on its end point gives no direction, so the next point along
            // the curve is tried, and at last the chord.
            Point outDir = c1 - current;
            if (Norm(outDir) < 1e-12) outDir = c2 - current;
            if (Norm(outDir) < 1e-12) outDir = p - current;
            Point inDir = p - c2;
            if (Norm(inDir) < 1e-12) inDir = p - c1;
            if (Norm(inDir) < 1e-12) inDir = p - current;
            if (!raw.empty()) {
                raw.back().out = outDir;
                raw.back().hasOut = true;
            }
            raw.push_back({p, inDir, {}, true, false});
            current = p;
            break;
        }
        case Verb::Close: {
            if (raw.empty()) break;
            const Point d = start - current;
            // When the path is already back at its start, closing adds no second vertex there.
            if (Norm(d) > 1e-12) {
                raw.back().out = d;
                raw.back().hasOut = true;
                raw.push_back({start, d, {}, true, false});
            }
            // The closing vertex continues into the subpath's first segment.
            if (startIndex < raw.size() && raw[startIndex].hasOut) {
                // The start and closing vertices share both directions and so get the same angle.
                // In a RectPath the closing side points at -90 degrees and the first at 0, so both
                // corners get -45.
                raw.back().out = raw[startIndex].out;
                raw.back().hasOut = true;
                raw[startIndex].in = raw.back().in;
                raw[startIndex].hasIn = true;
            }
            current = start;
            break;
        }
        }
    }
    std::vector<Vertex> out;
    out.reserve(raw.size());
    for (const Raw& r : raw) {
        double angle = 0;
        const double ai = std::atan2(r.in.y, r.in.x), ao = std::atan2(r.out.y, r.out.x);
        if (r.hasIn && r.hasOut) {
            // The difference is wrapped to the shorter turn before halving: from 170 to -170
            // degrees it is -340, which becomes 20, and the bisector is 180 rather than 0.
            double diff = ao - ai;
            while (diff > Pi) diff -= 2 * Pi;
            while (diff < -Pi) diff += 2 * Pi;
            angle = ai + diff / 2;
        } else if (r.hasIn) {
            angle = ai;
        } else if (r.hasOut) {
            angle = ao;
        }
        out.push_back({r.at, angle * 180 / Pi});
    }
    return out;
}

} // namespace wk::qzic::svg
