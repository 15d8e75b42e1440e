#include "formats/raster/area_reduce.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "formats/raster/coverage.h"
#include "formats/raster/reduce_internal.h"
#include "formats/raster/simd_dispatch.h"

namespace wk::qzic {
namespace raster {
namespace {

// One pixel's blue, green and red (and, in the fourth lane, the next pixel's blue, masked off)
// as 32-bit integers, and the same as doubles: the compiler maps both onto vector registers.
using Lanes = std::int32_t __attribute__((vector_size(16)));
using Wide = std::uint16_t __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using Bytes = std::uint8_t __attribute__((vector_size(4)));
using LaneBytes = std::uint8_t __attribute__((vector_size(16)));

constexpr Lanes ColourLanes = {-1, -1, -1, 0};

// Interleaving the four values with zeros widens them in one instruction on every x86-64 (a
// vector conversion from 16 to 32 bits is split into single lanes without SSE4.1).
QZIC_RASTER_INLINE Lanes LoadPixel(const std::uint16_t* values) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, values, sizeof bits);
    const auto wide = reinterpret_cast<Wide>(Halves{bits, 0});
    return reinterpret_cast<Lanes>(__builtin_shufflevector(wide, Wide{}, 0, 8, 1, 9, 2, 10, 3, 11));
}

QZIC_RASTER_INLINE Quad ToQuad(Lanes lanes) noexcept { return __builtin_convertvector(lanes & ColourLanes, Quad); }

// A line of source values (a row, or the column sums of up to 257 rows) in 16 bits, small enough
// to stay in the first-level cache, with one spare value for the fourth lane of the last pixel,
// then ShortSpan pixels of zeros that the fixed-length span sums may read (and mask off).
constexpr std::int32_t RowsPerLine = 0xFFFF / 0xFF;
// Target columns of at most this many fully covered pixels are summed with fixed-length code.
constexpr std::int32_t ShortSpan = 8;

struct Line {
    std::vector<std::uint16_t> values;
    std::size_t count; // values of the line's own pixels
    std::int32_t largest = 0; // no value exceeds this

    explicit Line(std::int32_t width)
        : values((static_cast<std::size_t>(width) + ShortSpan) * 3 + 1), count(static_cast<std::size_t>(width) * 3) {}
};

// A line reduced across: for every target column the exact sum of its fully covered pixels, and
// the pixel at every column bound (0 at the source's right edge). Exact integers held as doubles,
// four to a column (the fourth unused), kept unaligned so that no allocator alignment is assumed.
class LineSums {
public:
    explicit LineSums(std::size_t width) : spans_(width * 4), edges_((width + 1) * 4) {}

    QZIC_RASTER_INLINE Quad span(std::size_t j) const noexcept { return Get(spans_, j); }
    QZIC_RASTER_INLINE Quad edge(std::size_t j) const noexcept { return Get(edges_, j); }
    template <bool Accumulate>
    QZIC_RASTER_INLINE void SetSpan(std::size_t j, Quad value) noexcept {
        Put<Accumulate>(spans_, j, value);
    }
    template <bool Accumulate>
    QZIC_RASTER_INLINE void SetEdge(std::size_t j, Quad value) noexcept {
        Put<Accumulate>(edges_, j, value);
    }
    void Clear() noexcept {
        std::fill(spans_.begin(), spans_.end(), 0.0);
        std::fill(edges_.begin(), edges_.end(), 0.0);
    }

private:
    QZIC_RASTER_INLINE static Quad Get(const std::vector<double>& from, std::size_t j) noexcept {
        Quad value;
        std::memcpy(&value, from.data() + j * 4, sizeof value);
        return value;
    }
    template <bool Accumulate>
    QZIC_RASTER_INLINE static void Put(std::vector<double>& to, std::size_t j, Quad value) noexcept {
        if constexpr (Accumulate) value += Get(to, j);
        std::memcpy(to.data() + j * 4, &value, sizeof value);
    }

    std::vector<double> spans_; // 4 × target width
    std::vector<double> edges_; // 4 × (target width + 1)
};

// How many values of the line can be summed in 32-bit lanes before they are emptied into doubles.
QZIC_RASTER_INLINE std::int32_t SafeCount(const Line& line) noexcept {
    return std::max<std::int32_t>(1, INT32_MAX / std::max<std::int32_t>(1, line.largest));
}

QZIC_RASTER_INLINE Quad PixelAt(const Line& line, std::int32_t x) noexcept {
    return ToQuad(LoadPixel(line.values.data() + static_cast<std::ptrdiff_t>(x) * 3));
}

// Sums pixels first to end − 1 of the line.
QZIC_RASTER_INLINE Quad SumPixels(const Line& line, std::int32_t first, std::int32_t end,
                                  std::int32_t safeCount) noexcept {
    const std::uint16_t* values = line.values.data();
    Quad total{};
    for (std::int32_t x = first; x < end;) {
        const std::int32_t stop = end - x > safeCount ? x + safeCount : end;
        Lanes sum{};
        for (; x < stop; ++x) sum += LoadPixel(values + static_cast<std::ptrdiff_t>(x) * 3);
        total += ToQuad(sum);
    }
    return total;
}

// The n (at most Length) pixels from first on, with Length masked loads: at small ratios the
// span lengths alternate irregularly, and a loop over each span would mispredict its end. The
// same exact integer sum as SumPixels.
template <std::int32_t Length>
QZIC_RASTER_INLINE Quad SumShortSpan(const Line& line, std::int32_t first, std::int32_t n) noexcept {
    const std::uint16_t* values = line.values.data() + static_cast<std::ptrdiff_t>(first) * 3;
    const Lanes count = Lanes{} + n;
    Lanes sum{};
    for (std::int32_t k = 0; k < Length; ++k) sum += LoadPixel(values + k * 3) & (Lanes{k, k, k, k} < count);
    return ToQuad(sum);
}

// Length 0: spans of any length, each summed by a loop; otherwise no span exceeds Length pixels.
template <bool Accumulate, std::int32_t Length>
QZIC_RASTER_INLINE void ReduceLine(const Line& line, const AxisCoverage& columns, std::int32_t sourceWidth,
                                   LineSums& out) noexcept {
    const std::size_t count = columns.head.size();
    const std::int32_t* bound = columns.bound.data();
    const std::int32_t safeCount = SafeCount(line);
    for (std::size_t j = 0; j < count; ++j) {
        out.SetEdge<Accumulate>(j, bound[j] < sourceWidth ? PixelAt(line, bound[j]) : Quad{});
        if constexpr (Length == 0)
            out.SetSpan<Accumulate>(j, SumPixels(line, bound[j] + 1, bound[j + 1], safeCount));
        else
            out.SetSpan<Accumulate>(j, SumShortSpan<Length>(line, bound[j] + 1, bound[j + 1] - bound[j] - 1));
    }
    out.SetEdge<Accumulate>(count, bound[count] < sourceWidth ? PixelAt(line, bound[count]) : Quad{});
}

// Sets (or adds to) the line the column sums of N rows, reading and writing the line once.
template <int N>
QZIC_RASTER_INLINE void SumRows(const std::uint8_t* const* rows, bool assign, Line& line) noexcept {
    const std::size_t count = line.count;
    std::uint16_t* values = line.values.data();
    for (std::size_t k = 0; k < count; ++k) {
        std::uint16_t sum = assign ? 0 : values[k];
        for (int i = 0; i < N; ++i) sum = static_cast<std::uint16_t>(sum + rows[i][k]);
        values[k] = sum;
    }
    line.largest = (assign ? 0 : line.largest) + 255 * N;
}

// The line becomes the column sums of source rows first to end − 1 (at most RowsPerLine),
// four rows to a pass.
QZIC_RASTER_INLINE void SumRowRange(const ConstRasterView& source, std::int32_t first, std::int32_t end,
                                    Line& line) noexcept {
    for (std::int32_t y = first; y < end; y += 4) {
        const std::uint8_t* rows[4];
        const std::int32_t n = std::min(4, end - y);
        for (std::int32_t i = 0; i < n; ++i) rows[i] = source.Row(y + i);
        const bool assign = y == first;
        switch (n) {
        case 1: SumRows<1>(rows, assign, line); break;
        case 2: SumRows<2>(rows, assign, line); break;
        case 3: SumRows<3>(rows, assign, line); break;
        default: SumRows<4>(rows, assign, line); break;
        }
    }
}

QZIC_RASTER_INLINE void Widen(const std::uint8_t* row, Line& line) noexcept { SumRows<1>(&row, true, line); }

// Column sums of source rows first to last − 1, reduced across into `out`, in as few pieces as
// the 16-bit line allows.
template <std::int32_t Length>
QZIC_RASTER_INLINE void ReduceRowRange(const ConstRasterView& source, std::int32_t first, std::int32_t last,
                                       const AxisCoverage& columns, std::int32_t rowsPerPiece, Line& sums,
                                       LineSums& out) noexcept {
    if (first >= last) {
        out.Clear();
        return;
    }
    for (std::int32_t piece = first; piece < last; piece += rowsPerPiece) {
        const std::int32_t pieceEnd = last - piece > rowsPerPiece ? piece + rowsPerPiece : last;
        SumRowRange(source, piece, pieceEnd, sums);
        if (piece == first)
            ReduceLine<false, Length>(sums, columns, source.width, out);
        else
            ReduceLine<true, Length>(sums, columns, source.width, out);
    }
}

// Stores target pixel j of `count` from its channel means, truncated. Four bytes are written; the
// fourth is overwritten by the next pixel, or left out at the end of the row.
QZIC_RASTER_INLINE void StoreMean(std::uint8_t* row, std::size_t j, std::size_t count, Quad mean) noexcept {
    // Each lane holds 0 to 255: its low byte is the value (little-endian lanes).
    const auto lanes = reinterpret_cast<LaneBytes>(__builtin_convertvector(mean, Lanes));
    const Bytes bytes = __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12);
    // Fixed-size stores: a copy of variable size would pass through memory.
    if (j + 1 < count) {
        std::memcpy(row + j * 3, &bytes, 4);
    } else {
        std::uint8_t last[4];
        std::memcpy(last, &bytes, 4);
        std::memcpy(row + j * 3, last, 3);
    }
}

// One target row from its three parts, weighted and summed in the documented order.
QZIC_RASTER_INLINE void WeighRow(std::uint8_t* target, const AxisCoverage& columns, double top, double bottom,
                                 double area, const LineSums& inner, const LineSums& upper,
                                 const LineSums& lower) noexcept {
    const std::size_t count = columns.head.size();
    for (std::size_t j = 0; j < count; ++j) {
        const double v = columns.head[j];
        const double w = columns.tail[j];
        Quad sum = inner.span(j);
        sum += v * inner.edge(j);
        sum += w * inner.edge(j + 1);
        sum += top * upper.span(j);
        sum += bottom * lower.span(j);
        sum += (v * top) * upper.edge(j);
        sum += (w * top) * upper.edge(j + 1);
        sum += (v * bottom) * lower.edge(j);
        sum += (w * bottom) * lower.edge(j + 1);
        StoreMean(target, j, count, sum / area);
    }
}

// The working state of one reduction: the coverage of both axes and the line buffers.
struct Reduction {
    AxisCoverage columns, rows;
    double area;
    std::int32_t rowsPerPiece;
    Line boundary, sums;
    LineSums inner, upper, lower;
    std::int32_t longestSpan = 0; // fully covered pixels of the widest target column

    Reduction(const RasterView& target, const ConstRasterView& source)
        : columns(Cover(source.width, target.width, static_cast<double>(source.width) / target.width)),
          rows(Cover(source.height, target.height, static_cast<double>(source.height) / target.height)),
          area((static_cast<double>(source.width) / target.width) *
               (static_cast<double>(source.height) / target.height)),
          rowsPerPiece(RowsPerLine), boundary(source.width), sums(source.width),
          inner(static_cast<std::size_t>(target.width)), upper(static_cast<std::size_t>(target.width)),
          lower(static_cast<std::size_t>(target.width)) {
        for (std::size_t j = 0; j + 1 < columns.bound.size(); ++j)
            longestSpan = std::max(longestSpan, columns.bound[j + 1] - columns.bound[j] - 1);
    }
};

template <std::int32_t Length>
QZIC_RASTER_INLINE void ReduceRows(const RasterView& target, const ConstRasterView& source, Reduction& r) noexcept {
    // Row t of one target row is row u of the next: each boundary row is reduced once.
    Widen(source.Row(0), r.boundary);
    ReduceLine<false, Length>(r.boundary, r.columns, source.width, r.lower);
    for (std::int32_t i = 0; i < target.height; ++i) {
        const std::int32_t u = r.rows.bound[i];
        const std::int32_t t = r.rows.bound[i + 1];
        std::swap(r.upper, r.lower);
        if (t < source.height) {
            Widen(source.Row(t), r.boundary);
            ReduceLine<false, Length>(r.boundary, r.columns, source.width, r.lower);
        } else {
            r.lower.Clear();
        }
        ReduceRowRange<Length>(source, u + 1, t, r.columns, r.rowsPerPiece, r.sums, r.inner);
        WeighRow(target.Row(i), r.columns, r.rows.head[i], r.rows.tail[i], r.area, r.inner, r.upper, r.lower);
    }
}

// Whole-number ratios: every position is an exact integer, so every partial coverage is 1 or 0
// and the weighted sum above is exactly the integer sum of the rx × ry block, which one pass of
// column sums over all the block's rows gives (first column as the edge, the others as the span).
QZIC_RASTER_INLINE void ReduceWholeBlocks(const RasterView& target, const ConstRasterView& source,
                                          Reduction& r) noexcept {
    const std::size_t count = static_cast<std::size_t>(target.width);
    for (std::int32_t i = 0; i < target.height; ++i) {
        ReduceRowRange<0>(source, r.rows.bound[i], r.rows.bound[i + 1], r.columns, r.rowsPerPiece, r.sums, r.inner);
        std::uint8_t* row = target.Row(i);
        for (std::size_t j = 0; j < count; ++j) StoreMean(row, j, count, (r.inner.span(j) + r.inner.edge(j)) / r.area);
    }
}

QZIC_RASTER_INLINE void Reduce(const RasterView& target, const ConstRasterView& source, Reduction& r) noexcept {
    if (source.width % target.width == 0 && source.height % target.height == 0)
        ReduceWholeBlocks(target, source, r);
    else if (r.longestSpan <= 2)
        ReduceRows<2>(target, source, r);
    else if (r.longestSpan <= 4)
        ReduceRows<4>(target, source, r);
    else if (r.longestSpan <= ShortSpan)
        ReduceRows<ShortSpan>(target, source, r);
    else
        ReduceRows<0>(target, source, r);
}

QZIC_RASTER_AVX2 void ReduceAvx2(const RasterView& target, const ConstRasterView& source, Reduction& r) noexcept {
    Reduce(target, source, r);
}
QZIC_RASTER_BASELINE void ReduceBaseline(const RasterView& target, const ConstRasterView& source,
                                         Reduction& r) noexcept {
    Reduce(target, source, r);
}

} // namespace

bool ReduceArea(const RasterView& target, const ConstRasterView& source) noexcept {
    if (!target.Usable() || !source.Usable()) return true;
    if (target.width > source.width || target.height > source.height) return true;
    try {
        Reduction reduction(target, source);
        if (HasAvx2())
            ReduceAvx2(target, source, reduction);
        else
            ReduceBaseline(target, source, reduction);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace raster

bool AreaAverageReduce(const RasterView& target, const ConstRasterView& source) noexcept {
    return raster::ReduceArea(target, source);
}

} // namespace wk::qzic
