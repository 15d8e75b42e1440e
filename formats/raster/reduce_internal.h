#pragma once
// Internal to formats/raster.
#include <cstdint>

#include "formats/raster/raster_view.h"

namespace wk::qzic::raster {

// AreaAverageReduce, telling whether it could have its working memory (true also when the sizes
// or views make it do nothing).
bool ReduceArea(const RasterView& target, const ConstRasterView& source) noexcept;

// What BandedReduction does with a large picture, at any size: the target's columns split into
// `windows` windows, each reduced on a thread of its own (the caller's the first), the source fed
// in bands of `bandHeight` rows. The same result as ReduceArea; false when memory ran out.
bool ReduceInWindows(const RasterView& target, const ConstRasterView& source, std::int32_t windows,
                     std::int32_t bandHeight) noexcept;

} // namespace wk::qzic::raster
