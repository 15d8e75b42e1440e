#include "formats/raster/coverage.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::raster {

AxisCoverage Cover(std::int32_t sourceExtent, std::int32_t targetExtent, double ratio) {
    const auto count = static_cast<std::size_t>(targetExtent);
    AxisCoverage axis;
    axis.bound.resize(count + 1);
    axis.head.resize(count);
    axis.tail.resize(count);
    double position = 0.0;
    axis.bound[0] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double next = position + ratio;
        const double start = std::floor(position);
        const double end = std::floor(next);
        axis.head[i] = 1.0 - (position - start);
        axis.tail[i] = next - end;
        // Accumulated rounding cannot carry a position a whole pixel past the source, but the
        // bound keeps every index that is read inside it regardless.
        axis.bound[i + 1] = static_cast<std::int32_t>(std::min(end, static_cast<double>(sourceExtent)));
        position = next;
    }
    return axis;
}

} // namespace wk::qzic::raster
