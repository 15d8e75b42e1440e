#pragma once
// Geometry that resolving and drawing share: transforms that can be drawn with, rectangles as
// paths, flattened bounds and the vertices that markers stand on.
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

bool Finite(const Transform& t);

Path RectPath(const Rect& r);

// Flattened bounds: the curves' own extent, not their control points'; false when empty.
bool CurveBounds(const Path& path, const Transform& t, Rect& out);

// A vertex of a path with the direction that a marker there takes (SVG 1.1 11.6.2): the
// bisector of the incoming and outgoing directions, or the one there is.
struct Vertex {
    Point at;
    double angle; // degrees
};

std::vector<Vertex> PathVertices(const Path& path);

} // namespace wk::qzic::svg
