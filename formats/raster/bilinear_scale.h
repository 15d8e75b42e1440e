#pragma once
#include <cstdint>
#include <memory>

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

// Resample fed its source in bands of rows, top to bottom (BandedReduction), for the sizes at
// which it reduces in at least one direction: there the whole source need never exist. Target
// rows come out, whole, as soon as the source rows they depend on have arrived; rows 0 to
// RowsDone() − 1 hold their final pixels and the others are untouched. Bit-identical to
// Resample of the whole source, however the rows are split into bands.
class BandedResample {
public:
    // Whether Resample reduces a source of this size in either direction for this target.
    static bool Reduces(PixelSize target, PixelSize source) noexcept;

    // Throws std::invalid_argument unless Reduces and the target is usable, std::bad_alloc when
    // the working memory cannot be had (at most the reduced picture, when interpolation follows,
    // and some lines). The target's pixels must outlive the object.
    BandedResample(const RasterView& target, PixelSize source);
    ~BandedResample();
    BandedResample(const BandedResample&) = delete;
    BandedResample& operator=(const BandedResample&) = delete;

    // As BandedReduction::Feed.
    bool Feed(const ConstRasterView& band) noexcept;

    std::int32_t RowsFed() const noexcept;
    std::int32_t RowsDone() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace wk::qzic
