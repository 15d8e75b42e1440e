#pragma once
#include "formats/raster/raster_view.h"

namespace wk::qzic {

// Scales `size` from `current` to a lower output resolution `requested` and returns the
// resolution the size now has. When the request is not lower, or a dimension would vanish, the
// size keeps its value (each dimension at least 1) and `current` is returned.
std::int32_t ReduceToResolution(PixelSize& size, std::int32_t current, std::int32_t requested) noexcept;

} // namespace wk::qzic
