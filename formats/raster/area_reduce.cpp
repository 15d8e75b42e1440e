#include "formats/raster/area_reduce.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "formats/raster/coverage.h"
#include "formats/raster/reduce_internal.h"
#include "formats/raster/simd_dispatch.h"

namespace wk::qzic {
namespace raster {
namespace {

// One pixel's blue, green and red (and, in the fourth lane, the next pixel's blue, which the
// channel planes leave out) as 32-bit integers, and four values of one channel as doubles: the
// compiler maps both onto vector registers.
using Lanes = std::int32_t __attribute__((vector_size(16)));
using Wide = std::uint16_t __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using LaneBytes = std::uint8_t __attribute__((vector_size(16)));

// Interleaving the four values with zeros widens them in one instruction on every x86-64 (a
// vector conversion from 16 to 32 bits is split into single lanes without SSE4.1).
QZIC_RASTER_INLINE Lanes LoadPixel(const std::uint16_t* values) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, values, sizeof bits);
    const auto wide = reinterpret_cast<Wide>(Halves{bits, 0});
    return reinterpret_cast<Lanes>(__builtin_shufflevector(wide, Wide{}, 0, 8, 1, 9, 2, 10, 3, 11));
}

// The copy of the reduction being compiled (simd_dispatch.h), for the one step that the compiler
// does not choose well by itself.
struct Avx2Copy {};
struct BaselineCopy {};

// GCC 12 splits the generic conversion of four 32-bit integers to doubles into two halves and a
// merge, where AVX has one instruction for it. The instruction is written out because a call to
// an AVX builtin may not be inlined into the templates shared with the baseline copy. (Clang
// chooses the instruction itself, and refuses a 32-byte operand outside an AVX function.)
template <typename Copy>
QZIC_RASTER_INLINE Quad ToQuad(Lanes lanes) noexcept {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if constexpr (std::is_same_v<Copy, Avx2Copy>) {
        Quad quad;
        asm("vcvtdq2pd %1, %0" : "=x"(quad) : "x"(lanes));
        return quad;
    }
#endif
    return __builtin_convertvector(lanes, Quad);
}
template <typename Copy>
QZIC_RASTER_INLINE Quad ToQuad(Quad quad) noexcept {
    return quad;
}

QZIC_RASTER_INLINE Quad LoadQuad(const double* from) noexcept {
    Quad value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

// A line of source values (a row, or the column sums of up to 257 rows) in 16 bits, small enough
// to stay in the first-level cache, with one spare value for the fourth lane of the last pixel,
// then a pixel of zeros that stands for the pixel at the right edge, which a column bound may name
// but no sum may count, then ShortSpan pixels of zeros that the fixed-length span sums of that
// bound may read (and mask off).
constexpr std::int32_t RowsPerLine = 0xFFFF / 0xFF;
// Target columns of at most this many fully covered pixels are summed with fixed-length code.
constexpr std::int32_t ShortSpan = 8;
// The other span lengths: spans summed by a loop in 32-bit lanes, and spans so long that their
// sums need doubles.
constexpr std::int32_t AnySpan = 0;
constexpr std::int32_t HugeSpan = -1;
// No value of a line exceeds this (RowsPerLine rows of 255).
constexpr std::int32_t LargestValue = 0xFFFF;

struct Line {
    std::vector<std::uint16_t> values;
    std::size_t count; // values of the line's own pixels
    std::int32_t largest = 0; // no value exceeds this

    explicit Line(std::int32_t width)
        : values((static_cast<std::size_t>(width) + 1 + ShortSpan) * 3 + 1),
          count(static_cast<std::size_t>(width) * 3) {}
};

// Target columns are weighed four at a time, one channel to a vector, in chunks of a fixed
// number of columns: the planes of one chunk then lie at fixed distances from each other, so that
// a loop over them needs one pointer per line, not one per plane.
constexpr std::size_t Group = 4;
constexpr std::size_t Chunk = 256;
// A plane of one chunk: its columns' values, the edge of the next chunk's first column, and
// padding to a whole group.
constexpr std::size_t Pitch = Chunk + Group;
constexpr std::size_t PlanesPerChunk = 6;

QZIC_RASTER_INLINE std::size_t Chunks(std::size_t count) noexcept { return (count + Chunk - 1) / Chunk; }

// The six planes of one chunk of a line: spans of blue, green and red, then edges of blue, green
// and red.
template <typename Value>
struct ChunkPlanes {
    Value* values;

    QZIC_RASTER_INLINE Quad span(int channel, std::size_t j) const noexcept {
        return LoadQuad(values + channel * Pitch + j);
    }
    QZIC_RASTER_INLINE Quad edge(int channel, std::size_t j) const noexcept {
        return LoadQuad(values + (3 + channel) * Pitch + j);
    }
    // Stores (or adds to) the spans and edges of columns j to j + 3 from one vector per column.
    template <typename Copy, bool Accumulate, typename Values>
    QZIC_RASTER_INLINE void Set(std::size_t j, const Values (&spans)[Group],
                                const Values (&edges)[Group]) const noexcept {
        PutPlanes<Copy, Accumulate>(j, 0, spans);
        PutPlanes<Copy, Accumulate>(j, 3, edges);
    }

private:
    // Columns to channel planes: a 4 × 4 transpose that keeps three of the four rows.
    template <typename Copy, bool Accumulate, typename Values>
    QZIC_RASTER_INLINE void PutPlanes(std::size_t j, int plane, const Values (&columns)[Group]) const noexcept {
        const Values low01 = __builtin_shufflevector(columns[0], columns[1], 0, 4, 1, 5);
        const Values low23 = __builtin_shufflevector(columns[2], columns[3], 0, 4, 1, 5);
        const Values high01 = __builtin_shufflevector(columns[0], columns[1], 2, 6, 3, 7);
        const Values high23 = __builtin_shufflevector(columns[2], columns[3], 2, 6, 3, 7);
        Put<Accumulate>(plane, j, ToQuad<Copy>(__builtin_shufflevector(low01, low23, 0, 1, 4, 5)));
        Put<Accumulate>(plane + 1, j, ToQuad<Copy>(__builtin_shufflevector(low01, low23, 2, 3, 6, 7)));
        Put<Accumulate>(plane + 2, j, ToQuad<Copy>(__builtin_shufflevector(high01, high23, 0, 1, 4, 5)));
    }
    template <bool Accumulate>
    QZIC_RASTER_INLINE void Put(int plane, std::size_t j, Quad value) const noexcept {
        double* to = values + plane * Pitch + j;
        if constexpr (Accumulate) value += LoadQuad(to);
        std::memcpy(to, &value, sizeof value);
    }
};

// A line reduced across, one plane per channel and chunk: for every target column the exact sum
// of its fully covered pixels (span), and the pixel at every column bound (edge; 0 at the
// source's right edge). Exact integers held as doubles. The padding stays 0, so that the groups
// need no test for the row's end.
class LineSums {
public:
    explicit LineSums(std::size_t width) : values_(Chunks(width) * PlanesPerChunk * Pitch) {}

    QZIC_RASTER_INLINE ChunkPlanes<const double> chunk(std::size_t k) const noexcept {
        return {values_.data() + k * PlanesPerChunk * Pitch};
    }
    QZIC_RASTER_INLINE ChunkPlanes<double> chunk(std::size_t k) noexcept {
        return {values_.data() + k * PlanesPerChunk * Pitch};
    }
    void Clear(std::size_t k) noexcept {
        const auto from = values_.begin() + static_cast<std::ptrdiff_t>(k * PlanesPerChunk * Pitch);
        std::fill(from, from + static_cast<std::ptrdiff_t>(PlanesPerChunk * Pitch), 0.0);
    }

private:
    std::vector<double> values_;
};

// How many values of the line can be summed in 32-bit lanes before they are emptied into doubles.
QZIC_RASTER_INLINE std::int32_t SafeCount(const Line& line) noexcept {
    return std::max<std::int32_t>(1, INT32_MAX / std::max<std::int32_t>(1, line.largest));
}

// The pixel at a column bound, as the line's spans of that length are held.
template <typename Copy, typename Values>
QZIC_RASTER_INLINE Values EdgeAt(const std::uint16_t* values) noexcept {
    if constexpr (std::is_same_v<Values, Quad>)
        return ToQuad<Copy>(LoadPixel(values));
    else
        return LoadPixel(values);
}

// Sums the n pixels from `values` on, which fit in 32-bit lanes.
QZIC_RASTER_INLINE Lanes SumPixels(const std::uint16_t* values, std::int32_t n) noexcept {
    Lanes sum{};
    for (std::int32_t x = 0; x < n; ++x) sum += LoadPixel(values + static_cast<std::ptrdiff_t>(x) * 3);
    return sum;
}

// Sums the n pixels from `values` on, emptying the 32-bit lanes into doubles before they overflow.
template <typename Copy>
QZIC_RASTER_INLINE Quad SumManyPixels(const std::uint16_t* values, std::int32_t n, std::int32_t safeCount) noexcept {
    Quad total{};
    for (std::int32_t x = 0; x < n;) {
        const std::int32_t stop = n - x > safeCount ? x + safeCount : n;
        Lanes sum{};
        for (; x < stop; ++x) sum += LoadPixel(values + static_cast<std::ptrdiff_t>(x) * 3);
        total += ToQuad<Copy>(sum);
    }
    return total;
}

// The source rows that the next target row will read, asked for a cache line at a time while
// the arithmetic of this row runs, so that their reading overlaps it instead of following it. No
// more than fits the second-level cache with the line buffers.
class ReadAhead {
public:
    void Start(const ConstRasterView& source, std::int32_t first, std::int32_t end) noexcept {
        first = std::min(first, source.height);
        end = std::min(end, source.height);
        next_ = source.Row(first);
        const std::ptrdiff_t bytes = first < end ? source.Row(end - 1) - next_ + source.width * 3 : 0;
        end_ = next_ + std::min<std::ptrdiff_t>(bytes, Budget);
    }
    QZIC_RASTER_INLINE void Step() noexcept {
        if (next_ < end_) {
            __builtin_prefetch(next_, 0, 1);
            next_ += CacheLine;
        }
    }

private:
    static constexpr std::ptrdiff_t CacheLine = 64;
    static constexpr std::ptrdiff_t Budget = 128 * 1024;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// Where each target column lies in a line: the first value of the pixel at its left bound, which
// its span follows, and how many pixels the span has. One entry more for the right bound, with an
// empty span, and a group more that repeats it, so that every group of a chunk, the last one too,
// is read alike. (Offsets of the machine's width, so that no load waits for a widening.)
struct ColumnLayout {
    std::size_t count; // target columns
    std::vector<std::ptrdiff_t> at;
    std::vector<std::ptrdiff_t> length;
    std::int32_t longest = 0;

    explicit ColumnLayout(const AxisCoverage& columns)
        : count(columns.bound.size() - 1), at(count + 1 + Group), length(count + 1 + Group) {
        for (std::size_t j = 0; j < at.size(); ++j) {
            const std::size_t bound = std::min(j, count);
            at[j] = static_cast<std::ptrdiff_t>(columns.bound[bound]) * 3;
            if (j < count) length[j] = std::max(0, columns.bound[j + 1] - columns.bound[j] - 1);
            longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(length[j]));
        }
    }

    // The target columns of chunk k.
    std::size_t Columns(std::size_t k) const noexcept { return std::min(Chunk, count - k * Chunk); }
};

// For each span length n up to Length, Length lane masks that keep the first n pixels.
template <std::int32_t Length>
struct SpanMasks {
    alignas(16) std::int32_t lanes[Length + 1][Length][4] = {};

    constexpr SpanMasks() {
        for (std::int32_t n = 0; n <= Length; ++n)
            for (std::int32_t k = 0; k < n; ++k)
                for (std::int32_t c = 0; c < 4; ++c) lanes[n][k][c] = -1;
    }
};

// The n (at most Length) pixels from `values` on, with Length masked loads: at small ratios the
// span lengths alternate irregularly, and a loop over each span would mispredict its end. The
// same exact integer sum as SumPixels.
template <std::int32_t Length>
QZIC_RASTER_INLINE Lanes SumShortSpan(const std::uint16_t* values, std::int32_t n) noexcept {
    static constexpr SpanMasks<Length> masks;
    Lanes sum{};
    for (std::int32_t k = 0; k < Length; ++k) {
        Lanes keep;
        std::memcpy(&keep, masks.lanes[n][k], sizeof keep);
        sum += LoadPixel(values + k * 3) & keep;
    }
    return sum;
}

// Chunk k of a line reduced across into `out`. Length AnySpan or HugeSpan: spans of any length,
// each summed by a loop; otherwise no span exceeds Length pixels.
template <typename Copy, bool Accumulate, std::int32_t Length>
QZIC_RASTER_INLINE void ReduceChunk(const Line& line, LineSums& out, const ColumnLayout& columns, std::size_t k,
                                    ReadAhead& reading) noexcept {
    using Values = std::conditional_t<Length == HugeSpan, Quad, Lanes>;
    const std::uint16_t* values = line.values.data();
    const std::int32_t safeCount = SafeCount(line);
    const ChunkPlanes<double> planes = out.chunk(k);
    const std::ptrdiff_t* at = columns.at.data() + k * Chunk;
    const std::ptrdiff_t* length = columns.length.data() + k * Chunk;
    // The groups run to the chunk's right bound, whose edge is the last one the chunk needs.
    const std::size_t n = columns.Columns(k);
    for (std::size_t j = 0; j <= n; j += Group) {
        reading.Step();
        Values spans[Group], edges[Group];
        for (std::size_t c = 0; c < Group; ++c) {
            const std::uint16_t* first = values + at[j + c];
            const auto pixels = static_cast<std::int32_t>(length[j + c]);
            edges[c] = EdgeAt<Copy, Values>(first);
            if constexpr (Length == HugeSpan)
                spans[c] = SumManyPixels<Copy>(first + 3, pixels, safeCount);
            else if constexpr (Length == AnySpan)
                spans[c] = SumPixels(first + 3, pixels);
            else
                spans[c] = SumShortSpan<Length>(first + 3, pixels);
        }
        planes.template Set<Copy, Accumulate>(j, spans, edges);
    }
}

template <typename Copy, bool Accumulate, std::int32_t Length>
QZIC_RASTER_INLINE void ReduceLine(const Line& line, LineSums& out, const ColumnLayout& columns,
                                   ReadAhead& ahead) noexcept {
    ReadAhead reading = ahead; // a copy that the stores into the planes cannot touch
    for (std::size_t k = 0; k < Chunks(columns.count); ++k)
        ReduceChunk<Copy, Accumulate, Length>(line, out, columns, k, reading);
    ahead = reading;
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

// The line becomes (or, unless fresh, adds) the column sums of source rows first to end − 1 (at
// most RowsPerLine in all), four rows to a pass.
QZIC_RASTER_INLINE void SumRowRange(const ConstRasterView& source, std::int32_t first, std::int32_t end, bool fresh,
                                    Line& line) noexcept {
    for (std::int32_t y = first; y < end; y += 4) {
        const std::uint8_t* rows[4];
        const std::int32_t n = std::min(4, end - y);
        for (std::int32_t i = 0; i < n; ++i) rows[i] = source.Row(y + i);
        const bool assign = fresh && y == first;
        switch (n) {
        case 1: SumRows<1>(rows, assign, line); break;
        case 2: SumRows<2>(rows, assign, line); break;
        case 3: SumRows<3>(rows, assign, line); break;
        default: SumRows<4>(rows, assign, line); break;
        }
    }
}

QZIC_RASTER_INLINE void Widen(const std::uint8_t* row, Line& line) noexcept { SumRows<1>(&row, true, line); }

// Writes target pixels j to j + 3 (those of them before `count`) from their channel sums, each
// divided by the area and truncated.
QZIC_RASTER_INLINE void StoreMeans(std::uint8_t* row, std::size_t j, std::size_t count, const Quad (&sums)[3],
                                   Quad area) noexcept {
    // Each channel is 0 to 255, so the three pack into one 32-bit lane per pixel, which then
    // loses its fourth byte.
    const Lanes blue = __builtin_convertvector(sums[0] / area, Lanes);
    const Lanes green = __builtin_convertvector(sums[1] / area, Lanes);
    const Lanes red = __builtin_convertvector(sums[2] / area, Lanes);
    const auto packed = reinterpret_cast<LaneBytes>(blue | green << 8 | red << 16);
    const LaneBytes bytes =
        __builtin_shufflevector(packed, packed, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    // Fixed-size stores: a copy of variable size would pass through memory. The four bytes past
    // the twelve are overwritten by the next group.
    std::uint8_t* to = row + j * 3;
    if (j + Group + 2 <= count) {
        std::memcpy(to, &bytes, 16);
    } else if (j + Group <= count) {
        std::memcpy(to, &bytes, 12);
    } else {
        std::uint8_t last[16];
        std::memcpy(last, &bytes, 16);
        std::memcpy(to, last, (count - j) * 3);
    }
}

// Chunk k of one target row, four pixels at a time. `Sums` gives for chunk k (Chunk(k)) the
// weighted sums of channel c for pixels j to j + 3 of the chunk (operator()(c, j)). Its members are
// always inlined (no lambdas): a call from one copy of the code into another would pass 32-byte
// vectors wrongly.
template <typename Sums>
QZIC_RASTER_INLINE void WriteChunk(std::uint8_t* row, std::size_t count, Quad divisor, std::size_t k,
                                   ReadAhead& reading, const Sums& sums) noexcept {
    const std::size_t first = k * Chunk;
    const std::size_t n = std::min(Chunk, count - first);
    const typename Sums::Chunk sum = sums.chunk(k);
    for (std::size_t j = 0; j < n; j += Group) {
        reading.Step();
        const Quad channels[3] = {sum(0, j), sum(1, j), sum(2, j)};
        StoreMeans(row + first * 3, j, count - first, channels, divisor);
    }
}

// A target row from its three parts, weighted and summed in the documented order. Without inner
// rows (boxes that span at most two source rows, as at ratios below 2) the inner part is 0 and its
// three terms are left out: adding +0 to a sum of non-negative terms leaves it as it is, so the
// result is the same to the last bit.
template <bool Inner>
struct WeighedSums {
    const LineSums &inner, &upper, &lower;
    const double *head, *tail;
    double top, bottom;

    struct Chunk {
        ChunkPlanes<const double> inner, upper, lower;
        const double *head, *tail;
        double top, bottom;

        QZIC_RASTER_INLINE Quad operator()(int c, std::size_t j) const noexcept {
            const Quad b = Quad{} + top, d = Quad{} + bottom;
            const Quad v = LoadQuad(head + j);
            const Quad w = LoadQuad(tail + j);
            Quad sum;
            if constexpr (Inner) {
                sum = inner.span(c, j);
                sum += v * inner.edge(c, j);
                sum += w * inner.edge(c, j + 1);
                sum += b * upper.span(c, j);
            } else {
                sum = b * upper.span(c, j);
            }
            sum += d * lower.span(c, j);
            sum += (v * b) * upper.edge(c, j);
            sum += (w * b) * upper.edge(c, j + 1);
            sum += (v * d) * lower.edge(c, j);
            sum += (w * d) * lower.edge(c, j + 1);
            return sum;
        }
    };
    QZIC_RASTER_INLINE Chunk chunk(std::size_t k) const noexcept {
        return {inner.chunk(k), upper.chunk(k), lower.chunk(k), head + k * ::wk::qzic::raster::Chunk,
                tail + k * ::wk::qzic::raster::Chunk, top, bottom};
    }
};

// A whole block: the integer sum of its pixels.
struct BlockSums {
    const LineSums& sums;

    struct Chunk {
        ChunkPlanes<const double> sums;

        QZIC_RASTER_INLINE Quad operator()(int c, std::size_t j) const noexcept {
            return sums.span(c, j) + sums.edge(c, j);
        }
    };
    QZIC_RASTER_INLINE Chunk chunk(std::size_t k) const noexcept { return {sums.chunk(k)}; }
};

// The working state of one reduction: the coverage of both axes, the line buffers, and how far
// the source rows have come. Source rows arrive top to bottom in bands of any height; each target
// row is written, whole, once the last source row under it has arrived.
struct Reduction {
    RasterView target;
    std::int32_t sourceHeight;
    AxisCoverage columns, rows;
    ColumnLayout layout;
    std::size_t count; // target columns
    std::vector<double> head, tail; // the columns' edge coverage, padded with 0 to whole chunks
    double area;
    // Whole-number ratios: every position is an exact integer, so every partial coverage is 1 or 0
    // and the weighted sum is exactly the integer sum of the rx × ry block, which one pass of column
    // sums over all the block's rows gives (first column as the edge, the others as the span).
    bool wholeBlocks;
    Line boundary, sums;
    LineSums inner, upper, lower;
    ReadAhead ahead;
    std::int32_t fed = 0; // source rows that have arrived
    std::int32_t done = 0; // target rows written
    // Of target row `done`: whether its rows are being gathered, the first of its rows not yet
    // added to the column sums in `sums`, how many rows those hold, and whether `inner` holds any
    // rows yet. The column sums are reduced across only when the 16-bit line is full or the
    // target row's last source row has come, however the rows arrive in bands.
    bool begun = false;
    std::int32_t next = 0;
    std::int32_t pending = 0;
    bool innerStarted = false;

    Reduction(const RasterView& to, PixelSize source)
        : target(to), sourceHeight(source.height),
          columns(Cover(source.width, to.width, static_cast<double>(source.width) / to.width)),
          rows(Cover(source.height, to.height, static_cast<double>(source.height) / to.height)), layout(columns),
          count(static_cast<std::size_t>(to.width)), head(Chunks(count) * Chunk), tail(Chunks(count) * Chunk),
          area((static_cast<double>(source.width) / to.width) * (static_cast<double>(source.height) / to.height)),
          wholeBlocks(source.width % to.width == 0 && source.height % to.height == 0), boundary(source.width),
          sums(source.width), inner(count), upper(count), lower(count) {
        std::copy(columns.head.begin(), columns.head.end(), head.begin());
        std::copy(columns.tail.begin(), columns.tail.end(), tail.begin());
    }

    // The first source row of target row i that is summed into `inner`: for whole blocks the box's
    // first row, otherwise the one after its upper boundary row. Its last is the one before
    // rows.bound[i + 1] in both cases.
    std::int32_t InnerFirst(std::int32_t i) const noexcept { return wholeBlocks ? rows.bound[i] : rows.bound[i] + 1; }
};

// Reads ahead the rows of `band` (whose first row is source row `first`) that target row i + 1 will
// sum, while target row i is worked on.
QZIC_RASTER_INLINE void ReadAheadFor(const Reduction& r, std::int32_t i, const ConstRasterView& band,
                                     std::int32_t first, ReadAhead& ahead) noexcept {
    if (i + 1 >= r.target.height) return;
    const std::int32_t end = r.wholeBlocks ? r.rows.bound[i + 2] : r.rows.bound[i + 2] + 1;
    ahead.Start(band, std::max(0, r.InnerFirst(i + 1) - first), std::max(0, end - first));
}

// The column sums waiting in r.sums reduced across into `inner`.
template <typename Copy, std::int32_t Length>
QZIC_RASTER_INLINE void ReducePending(Reduction& r) noexcept {
    if (r.pending == 0) return;
    if (r.innerStarted)
        ReduceLine<Copy, true, Length>(r.sums, r.inner, r.layout, r.ahead);
    else
        ReduceLine<Copy, false, Length>(r.sums, r.inner, r.layout, r.ahead);
    r.innerStarted = true;
    r.pending = 0;
}

// Adds rows first to last − 1 of `rows` to the column sums, reducing them whenever the line is
// full. The sums are exact integers, so it makes no difference to them how the rows are split.
template <typename Copy, std::int32_t Length>
QZIC_RASTER_INLINE void AddRows(Reduction& r, const ConstRasterView& rows, std::int32_t first,
                                std::int32_t last) noexcept {
    while (first < last) {
        const std::int32_t take = std::min(last - first, RowsPerLine - r.pending);
        SumRowRange(rows, first, first + take, r.pending == 0, r.sums);
        r.pending += take;
        first += take;
        if (r.pending == RowsPerLine) ReducePending<Copy, Length>(r);
    }
}

// Target row i, once all its source rows have come (`lower`: row t, its lower boundary, or null
// when that lies below the source). Its last column sums, the lower boundary and the weighing go
// chunk by chunk, so that each chunk's sums are still in the first-level cache when they are
// weighed.
template <typename Copy, std::int32_t Length>
QZIC_RASTER_INLINE void FinishRow(Reduction& r, std::int32_t i, const std::uint8_t* lower) noexcept {
    // The column sums left over from a box taller than one 16-bit line have been reduced already.
    const bool pending = r.pending > 0, accumulate = r.innerStarted;
    if (!r.wholeBlocks) {
        std::swap(r.upper, r.lower);
        if (lower) Widen(lower, r.boundary);
    }
    const Quad divisor = Quad{} + r.area;
    std::uint8_t* row = r.target.Row(i);
    const bool inner = pending || accumulate;
    const WeighedSums<true> weighed{r.inner, r.upper, r.lower, r.head.data(), r.tail.data(), r.rows.head[i], r.rows.tail[i]};
    const WeighedSums<false> outer{r.inner, r.upper, r.lower, r.head.data(), r.tail.data(), r.rows.head[i], r.rows.tail[i]};
    ReadAhead reading = r.ahead; // a copy that the stores cannot touch
    for (std::size_t k = 0; k < Chunks(r.count); ++k) {
        if (pending && accumulate)
            ReduceChunk<Copy, true, Length>(r.sums, r.inner, r.layout, k, reading);
        else if (pending)
            ReduceChunk<Copy, false, Length>(r.sums, r.inner, r.layout, k, reading);
        else if (!accumulate && r.wholeBlocks)
            r.inner.Clear(k);
        if (r.wholeBlocks) {
            WriteChunk(row, r.count, divisor, k, reading, BlockSums{r.inner});
            continue;
        }
        if (lower)
            ReduceChunk<Copy, false, Length>(r.boundary, r.lower, r.layout, k, reading);
        else
            r.lower.Clear(k);
        if (inner)
            WriteChunk(row, r.count, divisor, k, reading, weighed);
        else
            WriteChunk(row, r.count, divisor, k, reading, outer);
    }
    r.ahead = reading;
    r.pending = 0;
    r.innerStarted = true;
}

// Takes the next band.height source rows and writes every target row they complete.
template <typename Copy, std::int32_t Length>
QZIC_RASTER_INLINE void Advance(Reduction& r, const ConstRasterView& band) noexcept {
    const std::int32_t first = r.fed;
    const std::int32_t end = first + band.height;
    // Row t of one target row is row u of the next: each boundary row is reduced once.
    if (!r.wholeBlocks && first == 0) {
        Widen(band.Row(0), r.boundary);
        ReduceLine<Copy, false, Length>(r.boundary, r.lower, r.layout, r.ahead);
    }
    while (r.done < r.target.height) {
        const std::int32_t i = r.done;
        const std::int32_t t = r.rows.bound[i + 1];
        if (!r.begun) {
            r.begun = true;
            r.next = r.InnerFirst(i);
            r.pending = 0;
            r.innerStarted = false;
            ReadAheadFor(r, i, band, first, r.ahead);
        }
        const std::int32_t arrived = std::min(t, end);
        if (r.next < arrived) {
            AddRows<Copy, Length>(r, band, r.next - first, arrived - first);
            r.next = arrived;
        }
        if (r.next < t) break;
        if (!r.wholeBlocks && t < r.sourceHeight && t >= end) break;
        FinishRow<Copy, Length>(r, i, t < r.sourceHeight ? band.Row(t - first) : nullptr);
        ++r.done;
        r.begun = false;
    }
    r.fed = end;
}

template <typename Copy>
QZIC_RASTER_INLINE void AdvanceBy(Reduction& r, const ConstRasterView& band) noexcept {
    const std::int32_t longest = r.layout.longest;
    if (longest <= 2)
        Advance<Copy, 2>(r, band);
    else if (longest <= 4)
        Advance<Copy, 4>(r, band);
    else if (longest <= ShortSpan)
        Advance<Copy, ShortSpan>(r, band);
    else if (longest <= INT32_MAX / LargestValue)
        Advance<Copy, AnySpan>(r, band);
    else
        Advance<Copy, HugeSpan>(r, band);
}

QZIC_RASTER_AVX2 void AdvanceAvx2(Reduction& r, const ConstRasterView& band) noexcept { AdvanceBy<Avx2Copy>(r, band); }
QZIC_RASTER_BASELINE void AdvanceBaseline(Reduction& r, const ConstRasterView& band) noexcept {
    AdvanceBy<BaselineCopy>(r, band);
}

void Feed(Reduction& r, const ConstRasterView& band) noexcept {
    if (HasAvx2())
        AdvanceAvx2(r, band);
    else
        AdvanceBaseline(r, band);
}

bool Reducible(const RasterView& target, PixelSize source) noexcept {
    return target.Usable() && target.width <= source.width && target.height <= source.height;
}

} // namespace

bool ReduceArea(const RasterView& target, const ConstRasterView& source) noexcept {
    if (!source.Usable() || !Reducible(target, {source.width, source.height})) return true;
    try {
        Reduction reduction(target, {source.width, source.height});
        Feed(reduction, source);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace raster

bool AreaAverageReduce(const RasterView& target, const ConstRasterView& source) noexcept {
    return raster::ReduceArea(target, source);
}

struct BandedReduction::State : raster::Reduction {
    using Reduction::Reduction;
};

bool BandedReduction::Accepts(const RasterView& target, PixelSize source) noexcept {
    return raster::Reducible(target, source);
}

BandedReduction::BandedReduction(const RasterView& target, PixelSize source) {
    if (!Accepts(target, source)) throw std::invalid_argument("no area reduction between these sizes");
    state_ = std::make_unique<State>(target, source);
    source_ = source;
}

BandedReduction::~BandedReduction() = default;

bool BandedReduction::Feed(const ConstRasterView& band) noexcept {
    if (!band.Usable() || band.width != source_.width || band.height > source_.height - state_->fed) return false;
    raster::Feed(*state_, band);
    return true;
}

std::int32_t BandedReduction::RowsFed() const noexcept { return state_->fed; }
std::int32_t BandedReduction::RowsDone() const noexcept { return state_->done; }

} // namespace wk::qzic
