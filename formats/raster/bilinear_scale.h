#pragma once
#include "formats/raster/raster_view.h"

namespace wk::qzic {

// Bilinear interpolation with 8-bit fractions (red and green interpolated together in one 32-bit
// value). A dimension that shrinks is first reduced with AreaAverageReduce, so interpolation
// never skips source pixels (or, when the memory for that step cannot be had, interpolates from
// the source itself). Does nothing unless both views are usable. False when the interpolation's
// own tables could not be had: the target is then untouched.
bool BilinearScale(const RasterView& target, const ConstRasterView& source) noexcept;

// The scaler's choice: area averaging when the target is smaller in one dimension and not larger
// in the other, bilinear interpolation in every other case. False when memory ran out and the
// target holds nothing of the picture.
bool Resample(const RasterView& target, const ConstRasterView& source) noexcept;

} // namespace wk::qzic
