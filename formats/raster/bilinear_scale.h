#pragma once
#include "formats/raster/raster_view.h"

namespace wk::qzic {

// Bilinear interpolation with 8-bit fractions (red and green interpolated together in one 32-bit
// value). A dimension that shrinks is first reduced with AreaAverageReduce, so interpolation
// never skips source pixels. Does nothing unless both views are usable.
void BilinearScale(const RasterView& target, const ConstRasterView& source) noexcept;

// The scaler's choice: area averaging when the target is smaller in one dimension and not larger
// in the other, bilinear interpolation in every other case.
void Resample(const RasterView& target, const ConstRasterView& source) noexcept;

} // namespace wk::qzic
