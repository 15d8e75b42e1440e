/*
 * Shrinks a pixel size in proportion when a lower resolution is asked for, and otherwise keeps it
 * at one pixel or more each way.
 */
#include "formats/raster/resolution.h"

#include <algorithm>

#include "base/mul_div.h"

namespace wk::qzic {

std::int32_t ReduceToResolution(PixelSize& size, std::int32_t current, std::int32_t requested) noexcept {
    if (requested > 0 && requested < current) {
        const PixelSize reduced{raster::MulDiv(size.width, requested, current),
                                raster::MulDiv(size.height, requested, current)};
        // Both dimensions are tested before size is written, so it is never left half scaled.
        if (reduced.width > 0 && reduced.height > 0) {
            size = reduced;
            return requested;
        }
    }
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return current;
}

} // namespace wk::qzic
