#pragma once
// Distances along a path, for text on a path (SVG 1.1 section 10.13): the path flattened once,
// then the point and the direction at any distance from its start. Moves between subpaths add
// no length.
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

class PathMeasure {
public:
    // `reversed` measures from the path's end (textPath side="right").
    PathMeasure(const Path& path, const Transform& t, bool reversed);

    double Length() const noexcept { return length_; }
    // The point at `distance` and the path's direction there in degrees; false off the path.
    bool At(double distance, Point& point, double& degrees) const;

private:
    struct Segment {
        Point from, to;
        double start; // distance of `from` from the path's start
    };
    std::vector<Segment> segments_;
    double length_ = 0;
};

} // namespace wk::qzic::svg
