#pragma once
// Stroke outlines: each flattened subpath becomes a set of polygons (one quadrilateral per
// segment, a wedge per join, a cap at each open end), all wound the same way, so that filling
// them together with the non-zero rule gives the stroke's area.
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

enum class LineCap : unsigned char { Butt, Round, Square };
enum class LineJoin : unsigned char { Miter, Round, Bevel };

struct StrokeStyle {
    double width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 4;
    std::vector<double> dashes; // even count, all non-negative, sum positive; empty for solid
    double dashOffset = 0;
};

// The dashes of the polylines (open pieces), by the pattern starting at `offset`.
std::vector<Polyline> Dash(const std::vector<Polyline>& lines, const std::vector<double>& dashes, double offset,
                           std::size_t maxPieces);

// `tolerance` is the flattening tolerance in the same units, for round joins and caps.
std::vector<Polyline> StrokeOutline(const std::vector<Polyline>& lines, const StrokeStyle& style, double tolerance);

} // namespace wk::qzic::svg
