#include "formats/raster/area_reduce.h"

#include <algorithm>
#include <new>
#include <vector>

#include "formats/raster/coverage.h"
#include "formats/raster/reduce_internal.h"

namespace wk::qzic {
namespace raster {
namespace {

// A column sum of interior rows is held in 32 bits; this many rows of 255 still fit.
constexpr std::int32_t RowsPerAccumulation = 0xFFFFFFFFu / 255u;

// One source line (a row, or a column sum of rows) reduced across: for every target column, the
// exact sum of the fully covered pixels, and the pixel at every column bound (0 at the source's
// right edge), per channel. Exact integers held as doubles, ready for the weighting.
struct LineSums {
    std::vector<double> spans; // 3 × target width
    std::vector<double> edges; // 3 × (target width + 1)

    explicit LineSums(std::size_t targetWidth) : spans(targetWidth * 3), edges((targetWidth + 1) * 3) {}

    void Clear() noexcept {
        std::fill(spans.begin(), spans.end(), 0.0);
        std::fill(edges.begin(), edges.end(), 0.0);
    }
};

template <bool Accumulate, typename Value>
void ReduceLine(const Value* line, const AxisCoverage& columns, std::int32_t sourceWidth, LineSums& out) noexcept {
    const std::size_t count = columns.head.size();
    const std::int32_t* bound = columns.bound.data();
    double* spans = out.spans.data();
    for (std::size_t j = 0; j < count; ++j) {
        std::uint64_t blue = 0, green = 0, red = 0;
        const Value* pixel = line + static_cast<std::ptrdiff_t>(bound[j] + 1) * 3;
        const Value* end = line + static_cast<std::ptrdiff_t>(bound[j + 1]) * 3;
        for (; pixel < end; pixel += 3) {
            blue += pixel[0];
            green += pixel[1];
            red += pixel[2];
        }
        if constexpr (Accumulate) {
            spans[j * 3] += static_cast<double>(blue);
            spans[j * 3 + 1] += static_cast<double>(green);
            spans[j * 3 + 2] += static_cast<double>(red);
        } else {
            spans[j * 3] = static_cast<double>(blue);
            spans[j * 3 + 1] = static_cast<double>(green);
            spans[j * 3 + 2] = static_cast<double>(red);
        }
    }
    double* edges = out.edges.data();
    for (std::size_t j = 0; j <= count; ++j) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double value = bound[j] < sourceWidth ? static_cast<double>(line[bound[j] * 3 + c]) : 0.0;
            if constexpr (Accumulate) edges[j * 3 + c] += value;
            else edges[j * 3 + c] = value;
        }
    }
}

// Column sums of source rows first to last − 1, reduced across into `out`.
void ReduceInterior(const ConstRasterView& source, std::int32_t first, std::int32_t last,
                    const AxisCoverage& columns, std::vector<std::uint32_t>& sums, LineSums& out) noexcept {
    if (first >= last) {
        out.Clear();
        return;
    }
    const std::size_t values = static_cast<std::size_t>(source.width) * 3;
    std::uint32_t* acc = sums.data();
    bool firstChunk = true;
    for (std::int32_t chunk = first; chunk < last; chunk += RowsPerAccumulation) {
        const std::int32_t chunkEnd = chunk + std::min(RowsPerAccumulation, last - chunk);
        const std::uint8_t* row = source.Row(chunk);
        for (std::size_t k = 0; k < values; ++k) acc[k] = row[k];
        for (std::int32_t y = chunk + 1; y < chunkEnd; ++y) {
            row = source.Row(y);
            for (std::size_t k = 0; k < values; ++k) acc[k] += row[k];
        }
        if (firstChunk) ReduceLine<false>(acc, columns, source.width, out);
        else ReduceLine<true>(acc, columns, source.width, out);
        firstChunk = false;
    }
}

// One target row from its three parts, weighted and summed in the documented order.
void WeighRow(std::uint8_t* target, std::size_t values, const std::vector<double>& head3,
              const std::vector<double>& tail3, double top, double bottom, double area, const LineSums& inner,
              const LineSums& upper, const LineSums& lower) noexcept {
    const double* v = head3.data();
    const double* w = tail3.data();
    const double* innerSpan = inner.spans.data();
    const double* innerEdge = inner.edges.data();
    const double* upperSpan = upper.spans.data();
    const double* upperEdge = upper.edges.data();
    const double* lowerSpan = lower.spans.data();
    const double* lowerEdge = lower.edges.data();
    for (std::size_t k = 0; k < values; ++k) {
        double sum = innerSpan[k];
        sum += v[k] * innerEdge[k];
        sum += w[k] * innerEdge[k + 3];
        sum += top * upperSpan[k];
        sum += bottom * lowerSpan[k];
        sum += (v[k] * top) * upperEdge[k];
        sum += (w[k] * top) * upperEdge[k + 3];
        sum += (v[k] * bottom) * lowerEdge[k];
        sum += (w[k] * bottom) * lowerEdge[k + 3];
        target[k] = static_cast<std::uint8_t>(static_cast<std::int32_t>(sum / area));
    }
}

std::vector<double> PerChannel(const std::vector<double>& perColumn) {
    std::vector<double> out(perColumn.size() * 3);
    for (std::size_t j = 0; j < perColumn.size(); ++j) std::fill_n(out.begin() + j * 3, 3, perColumn[j]);
    return out;
}

} // namespace

bool ReduceArea(const RasterView& target, const ConstRasterView& source) noexcept {
    if (!target.Usable() || !source.Usable()) return true;
    if (target.width > source.width || target.height > source.height) return true;
    try {
        const double ry = static_cast<double>(source.height) / target.height;
        const double rx = static_cast<double>(source.width) / target.width;
        const double area = rx * ry;
        const AxisCoverage columns = Cover(source.width, target.width, rx);
        const AxisCoverage rows = Cover(source.height, target.height, ry);
        const std::vector<double> head3 = PerChannel(columns.head);
        const std::vector<double> tail3 = PerChannel(columns.tail);
        const auto count = static_cast<std::size_t>(target.width);
        LineSums inner(count), upper(count), lower(count);
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(source.width) * 3);

        // Row t of one target row is row u of the next: each boundary row is reduced once.
        ReduceLine<false>(source.Row(0), columns, source.width, lower);
        for (std::int32_t i = 0; i < target.height; ++i) {
            const std::int32_t u = rows.bound[i];
            const std::int32_t t = rows.bound[i + 1];
            std::swap(upper, lower);
            if (t < source.height) ReduceLine<false>(source.Row(t), columns, source.width, lower);
            else lower.Clear();
            ReduceInterior(source, u + 1, t, columns, sums, inner);
            WeighRow(target.Row(i), count * 3, head3, tail3, rows.head[i], rows.tail[i], area, inner, upper, lower);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace raster

void AreaAverageReduce(const RasterView& target, const ConstRasterView& source) noexcept {
    raster::ReduceArea(target, source);
}

} // namespace wk::qzic
