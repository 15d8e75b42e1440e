#pragma once
// Internal to formats/raster.
#include "formats/raster/raster_view.h"

namespace wk::qzic::raster {

// AreaAverageReduce, telling whether it could have its working memory (true also when the sizes
// or views make it do nothing).
bool ReduceArea(const RasterView& target, const ConstRasterView& source) noexcept;

} // namespace wk::qzic::raster
