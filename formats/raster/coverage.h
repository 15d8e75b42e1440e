#pragma once
// The exact-coverage layout of one axis of an area-averaging reduction (source extent n onto
// target extent k, ratio r = n / k): target cell i covers p(i) to p(i + 1), where the positions
// are accumulated by repeated addition of r in double precision. Internal to formats/raster.
#include <cstdint>
#include <vector>

namespace wk::qzic::raster {

struct AxisCoverage {
    // bound[i] = ⌊p(i)⌋, for i = 0 to k, never beyond the source extent: cell i starts in source
    // pixel bound[i], covers bound[i] + 1 to bound[i + 1] − 1 fully and ends in bound[i + 1].
    std::vector<std::int32_t> bound;
    std::vector<double> head; // 1 − (p(i) − ⌊p(i)⌋): coverage of the first, partial pixel
    std::vector<double> tail; // p(i + 1) − ⌊p(i + 1)⌋: coverage of the last, partial pixel
};

AxisCoverage Cover(std::int32_t sourceExtent, std::int32_t targetExtent, double ratio);

} // namespace wk::qzic::raster
