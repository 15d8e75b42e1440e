#include "formats/raster/bilinear_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "formats/raster/area_reduce.h"
#include "formats/raster/reduce_internal.h"
#include "formats/raster/simd_dispatch.h"

namespace wk::qzic {
namespace {

// Source index and 8-bit fraction of every target position along one axis, the positions
// accumulated by repeated addition of the step (n − 1) / (k − 1).
struct Steps {
    std::vector<std::int32_t> index;
    std::vector<std::int32_t> fraction;
};

double StepOf(std::int32_t sourceExtent, std::int32_t targetExtent) noexcept {
    return targetExtent < 2 ? 0.0 : static_cast<double>(sourceExtent - 1) / (targetExtent - 1);
}

Steps StepsAlong(std::int32_t sourceExtent, std::int32_t targetExtent) {
    const double step = StepOf(sourceExtent, targetExtent);
    Steps steps;
    steps.index.resize(static_cast<std::size_t>(targetExtent));
    steps.fraction.resize(static_cast<std::size_t>(targetExtent));
    double position = 0.0;
    for (std::size_t k = 0; k < steps.index.size(); ++k) {
        const double whole = std::floor(position);
        steps.index[k] = std::min(static_cast<std::int32_t>(whole), sourceExtent - 1);
        steps.fraction[k] = static_cast<std::int32_t>((position - whole) * 255.9);
        position += step;
    }
    return steps;
}

// The number of target columns that have a right neighbour to interpolate with: the first J whose
// accumulated position reaches the last source column. Never more than the target has, which
// also ends the search when the step is 0.
std::int32_t ColumnsWithNeighbour(std::int32_t sourceWidth, std::int32_t targetWidth) noexcept {
    if (sourceWidth <= 1) return 0;
    const double step = StepOf(sourceWidth, targetWidth);
    double position = 0.0;
    std::int32_t reach = 0;
    do {
        ++reach;
        position += step;
    } while (std::floor(position) < sourceWidth - 1 && reach < targetWidth);
    return reach;
}

// 32-bit signed multiply with wrap-around: only the low three bytes of the packed red-green
// results are used, and those do not depend on the bits lost.
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// One source row interpolated across to the target columns: red and green packed as
// 0x00RR00GG, blue alone.
struct AcrossRow {
    std::int32_t source = -1;
    std::vector<std::int32_t> redGreen;
    std::vector<std::int32_t> blue;
};

// A source row prepared for interpolation: per column, red and green packed, blue, and the
// differences to the right neighbour (0 in the last column, which has none).
struct Neighbours {
    std::vector<std::int32_t> redGreen, redGreenStep, blue, blueStep;

    explicit Neighbours(std::int32_t width)
        : redGreen(static_cast<std::size_t>(width)), redGreenStep(redGreen.size()), blue(redGreen.size()),
          blueStep(redGreen.size()) {}
};

inline void PrepareNeighbours(const std::uint8_t* row, Neighbours& out) noexcept {
    const std::size_t count = out.blue.size();
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t* p = row + x * 3;
        out.redGreen[x] = p[2] << 16 | p[1];
        out.blue[x] = p[0];
    }
    for (std::size_t x = 0; x + 1 < count; ++x) {
        out.redGreenStep[x] = out.redGreen[x + 1] - out.redGreen[x];
        out.blueStep[x] = out.blue[x + 1] - out.blue[x];
    }
    out.redGreenStep[count - 1] = 0;
    out.blueStep[count - 1] = 0;
}

// With fraction c = 0 the formulas give the column as it is, which is what the right-edge
// columns take; their fractions are set to 0, so one loop serves every column.
inline void InterpolateAcross(const std::uint8_t* row, const Steps& columns, Neighbours& neighbours,
                              AcrossRow& out) noexcept {
    PrepareNeighbours(row, neighbours);
    const std::int32_t* index = columns.index.data();
    const std::int32_t* c = columns.fraction.data();
    const std::int32_t* rg = neighbours.redGreen.data();
    const std::int32_t* rgStep = neighbours.redGreenStep.data();
    const std::int32_t* b = neighbours.blue.data();
    const std::int32_t* bStep = neighbours.blueStep.data();
    std::int32_t* redGreen = out.redGreen.data();
    std::int32_t* blue = out.blue.data();
    const std::size_t count = out.blue.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t x = index[k];
        redGreen[k] = ((WrapMul(rgStep[x], c[k]) >> 8) + rg[x]) & 0x00FF00FF;
        blue[k] = b[x] + ((c[k] * bStep[x]) >> 8);
    }
}

// Target row from two rows interpolated across: first every pixel packed as blue, green, red in
// one word (a loop the compiler vectorises), then the words narrowed to 3 bytes each.
inline void InterpolateDown(std::uint8_t* target, const AcrossRow& upper, const AcrossRow& lower, std::int32_t b,
                            std::vector<std::uint32_t>& packed) noexcept {
    const std::int32_t* rg0 = upper.redGreen.data();
    const std::int32_t* rg1 = lower.redGreen.data();
    const std::int32_t* b0 = upper.blue.data();
    const std::int32_t* b1 = lower.blue.data();
    std::uint32_t* words = packed.data();
    const std::size_t count = packed.size();
    for (std::size_t k = 0; k < count; ++k) {
        const auto redGreen = static_cast<std::uint32_t>(rg0[k] + (WrapMul(rg1[k] - rg0[k], b) >> 8));
        const auto blue = static_cast<std::uint32_t>(b0[k] + (((b1[k] - b0[k]) * b) >> 8));
        words[k] = (blue & 0xFF) | (redGreen & 0xFF) << 8 | (redGreen & 0xFF0000);
    }
    // The fourth byte of each word is overwritten by the next pixel; the last pixel stores three.
    for (std::size_t k = 0; k + 1 < count; ++k) std::memcpy(target + k * 3, words + k, 4);
    std::memcpy(target + (count - 1) * 3, words + count - 1, 3);
}

// The tables and row buffers of one interpolation.
struct Interpolation {
    Steps columns, rows; // the column fractions are 0 where there is no right neighbour
    Neighbours neighbours;
    AcrossRow upper, lower;
    std::vector<std::uint32_t> packed;

    Interpolation(const RasterView& target, const ConstRasterView& source)
        : columns(StepsAlong(source.width, target.width)), rows(StepsAlong(source.height, target.height)),
          neighbours(source.width), packed(static_cast<std::size_t>(target.width)) {
        std::fill(columns.fraction.begin() + ColumnsWithNeighbour(source.width, target.width), columns.fraction.end(),
                  0);
        for (AcrossRow* row : {&upper, &lower}) {
            row->redGreen.resize(static_cast<std::size_t>(target.width));
            row->blue.resize(static_cast<std::size_t>(target.width));
        }
    }
};

// Makes `row` hold source row `y` across, taking it from `other` (by exchange) when that holds it.
inline void Prepare(AcrossRow& row, AcrossRow& other, const ConstRasterView& source, std::int32_t y,
                    Interpolation& s) noexcept {
    if (row.source == y) return;
    if (other.source == y) {
        std::swap(row, other);
        return;
    }
    InterpolateAcross(source.Row(y), s.columns, s.neighbours, row);
    row.source = y;
}

// Target rows first to end − 1.
inline void InterpolateRows(const RasterView& target, const ConstRasterView& source, Interpolation& s,
                            std::int32_t first, std::int32_t end) noexcept {
    for (std::int32_t r = first; r < end; ++r) {
        const std::int32_t y = s.rows.index[r];
        // The row below the last one is the last one again.
        const std::int32_t below = std::min(y + 1, source.height - 1);
        Prepare(s.upper, s.lower, source, y, s);
        if (below != y) Prepare(s.lower, s.upper, source, below, s);
        InterpolateDown(target.Row(r), s.upper, below != y ? s.lower : s.upper, s.rows.fraction[r], s.packed);
    }
}

QZIC_RASTER_AVX2 void InterpolateRowsAvx2(const RasterView& target, const ConstRasterView& source,
                                          Interpolation& s, std::int32_t first, std::int32_t end) noexcept {
    InterpolateRows(target, source, s, first, end);
}
QZIC_RASTER_BASELINE void InterpolateRowsBaseline(const RasterView& target, const ConstRasterView& source,
                                                  Interpolation& s, std::int32_t first, std::int32_t end) noexcept {
    InterpolateRows(target, source, s, first, end);
}

void InterpolateRange(const RasterView& target, const ConstRasterView& source, Interpolation& s, std::int32_t first,
                      std::int32_t end) noexcept {
    if (raster::HasAvx2())
        InterpolateRowsAvx2(target, source, s, first, end);
    else
        InterpolateRowsBaseline(target, source, s, first, end);
}

void Interpolate(const RasterView& target, const ConstRasterView& source) {
    Interpolation state(target, source);
    InterpolateRange(target, source, state, 0, target.height);
}

// The source rows that target row r reads: its own and the one below (the last row again at the
// bottom). Rows of one interpolation read source rows in ascending order.
std::int32_t RowsRead(const Interpolation& s, std::int32_t sourceHeight, std::int32_t r) noexcept {
    return std::min(s.rows.index[static_cast<std::size_t>(r)] + 1, sourceHeight - 1) + 1;
}

// Area averaging alone, with the sizes at which Resample takes it.
bool ReducesOnly(PixelSize target, PixelSize source) noexcept {
    return (target.height < source.height && target.width <= source.width) ||
           (target.height == source.height && target.width < source.width);
}

} // namespace

bool BilinearScale(const RasterView& target, const ConstRasterView& source) noexcept {
    if (!target.Usable() || !source.Usable()) return true;
    try {
        ConstRasterView from = source;
        std::vector<std::uint8_t> reduced;
        if (target.width < source.width || target.height < source.height) {
            const std::int32_t width = std::min(target.width, source.width);
            const std::int32_t height = std::min(target.height, source.height);
            const RasterView temporary{nullptr, width, height, static_cast<std::ptrdiff_t>(width) * 3};
            try {
                reduced.resize(static_cast<std::size_t>(temporary.stride) * height);
                RasterView into = temporary;
                into.pixels = reduced.data();
                if (raster::ReduceArea(into, source)) from = into;
            } catch (const std::bad_alloc&) {
                // Interpolate from the unreduced source.
            }
        }
        Interpolate(target, from);
    } catch (const std::bad_alloc&) {
        return false; // nothing is written before the tables exist
    }
    return true;
}

bool Resample(const RasterView& target, const ConstRasterView& source) noexcept {
    return ReducesOnly({target.width, target.height}, {source.width, source.height})
               ? AreaAverageReduce(target, source)
               : BilinearScale(target, source);
}

// Either the reduction straight into the target, or the reduction into the picture at
// min(tw, sw) × min(th, sh) that BilinearScale would make, interpolated row by row as the
// reduced rows come out.
struct BandedResample::State {
    RasterView target;
    std::vector<std::uint8_t> reduced;
    RasterView between;
    BandedReduction reduction;
    std::unique_ptr<Interpolation> interpolation;
    std::int32_t done = 0;

    State(const RasterView& to, PixelSize source)
        : target(to), reduced(ReducedBytes(to, source)), between(Between(to, source, reduced)),
          reduction(between, source) {
        if (between.pixels != to.pixels) interpolation = std::make_unique<Interpolation>(to, between);
    }

    static RasterView Between(const RasterView& to, PixelSize source, std::vector<std::uint8_t>& reduced) noexcept {
        if (reduced.empty()) return to;
        const std::int32_t width = std::min(to.width, source.width);
        return {reduced.data(), width, std::min(to.height, source.height), static_cast<std::ptrdiff_t>(width) * 3};
    }
    static std::vector<std::uint8_t> ReducedBytes(const RasterView& to, PixelSize source) {
        if (ReducesOnly({to.width, to.height}, source)) return {};
        return std::vector<std::uint8_t>(static_cast<std::size_t>(std::min(to.width, source.width)) * 3 *
                                         static_cast<std::size_t>(std::min(to.height, source.height)));
    }
};

bool BandedResample::Reduces(PixelSize target, PixelSize source) noexcept {
    return target.width > 0 && target.height > 0 && source.width > 0 && source.height > 0 &&
           (target.width < source.width || target.height < source.height);
}

BandedResample::BandedResample(const RasterView& target, PixelSize source) {
    if (!target.Usable() || !Reduces({target.width, target.height}, source))
        throw std::invalid_argument("no reduction between these sizes");
    state_ = std::make_unique<State>(target, source);
}

BandedResample::~BandedResample() = default;

bool BandedResample::Feed(const ConstRasterView& band) noexcept {
    State& s = *state_;
    if (!s.reduction.Feed(band)) return false;
    if (!s.interpolation) {
        s.done = s.reduction.RowsDone();
        return true;
    }
    const std::int32_t reduced = s.reduction.RowsDone();
    std::int32_t end = s.done;
    while (end < s.target.height && RowsRead(*s.interpolation, s.between.height, end) <= reduced) ++end;
    InterpolateRange(s.target, s.between, *s.interpolation, s.done, end);
    s.done = end;
    return true;
}

std::int32_t BandedResample::RowsFed() const noexcept { return state_->reduction.RowsFed(); }
std::int32_t BandedResample::RowsDone() const noexcept { return state_->done; }

} // namespace wk::qzic
