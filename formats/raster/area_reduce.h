#pragma once
#include "formats/raster/raster_view.h"

namespace wk::qzic {

// Box-filter reduction with exact coverage: every target pixel is the coverage-weighted mean of
// the source pixels under it, truncated. The covered spans are accumulated by repeated addition
// of sw / tw and sh / th, as the scaler has always done, so results match to the last bit.
// Per target pixel and channel the sum is built in this order, in double precision:
//   interior block (exact integer), + v·(column m) + w·(column l) + B·(row u) + D·(row t)
//   + (v·B)·P(m,u) + (w·B)·P(l,u) + (v·D)·P(m,t) + (w·D)·P(l,t)
// where each bracket is the exact integer sum of that part of the box; the quotient by
// (sw / tw)·(sh / th) is truncated. Does nothing unless 0 < th <= sh and 0 < tw <= sw and both
// views are usable, or when its working memory cannot be had (the target is then untouched and
// the result is false).
bool AreaAverageReduce(const RasterView& target, const ConstRasterView& source) noexcept;

} // namespace wk::qzic
