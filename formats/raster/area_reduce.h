#pragma once
#include <cstdint>
#include <memory>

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

// The same reduction fed its source in bands of rows, top to bottom, as a decoder produces them,
// so that the whole source never has to exist at once. Each target row is written, whole, as soon
// as the last source row under it has arrived, and no other byte of the target is touched: rows
// 0 to RowsDone() − 1 hold their final pixels, the others what they held before. However the
// rows are split into bands, the result is bit-identical to AreaAverageReduce of the whole source.
class BandedReduction {
public:
    // Whether a source of this size reduces into this target: 0 < th <= sh, 0 < tw <= sw, and a
    // usable target.
    static bool Accepts(const RasterView& target, PixelSize source) noexcept;

    // Throws std::invalid_argument unless Accepts, std::bad_alloc when the working memory (a few
    // lines of the source's and the target's width) cannot be had. The target's pixels must
    // outlive the reduction.
    BandedReduction(const RasterView& target, PixelSize source);
    ~BandedReduction();
    BandedReduction(const BandedReduction&) = delete;
    BandedReduction& operator=(const BandedReduction&) = delete;

    // The next band.height rows of the source. False, with nothing read, when the band is not
    // usable, is not of the source's width, or reaches past the source's last row.
    bool Feed(const ConstRasterView& band) noexcept;

    std::int32_t RowsFed() const noexcept;
    std::int32_t RowsDone() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
    PixelSize source_;
};

} // namespace wk::qzic
