#include "formats/raster/crop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/mul_div.h"

namespace wk::qzic {
namespace {

// Edges in 64 bits: hostile target sizes make MulDiv's cuts negative, and the span they leave
// need not fit 32 bits.
struct Span {
    std::int64_t start;
    std::int64_t end;
};

std::int32_t Saturate(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Margins that would leave less than one pixel are shaved one pixel at a time, in turns, starting
// with `first`; a side that reaches 0 drops out of the turns. The turns are counted out in
// closed form, since hostile rectangles can make the margins arbitrarily large.
void ShaveInTurns(std::int64_t& first, std::int64_t& second, std::int64_t excess) noexcept {
    const std::int64_t firstSpare = std::max<std::int64_t>(first, 0);
    const std::int64_t secondSpare = std::max<std::int64_t>(second, 0);
    const std::int64_t fromFirst = std::min(firstSpare, std::max((excess + 1) / 2, excess - secondSpare));
    first -= fromFirst;
    second -= excess - fromFirst;
}

// One dimension: `extent` pixels showing `visible` of `full` target units, with `cutBefore` and
// `cutAfter` units cut off.
Span VisibleSpan(std::int32_t extent, std::int32_t full, std::int32_t visible, std::int32_t cutBefore,
                 std::int32_t cutAfter) noexcept {
    if (full == visible) return {0, extent};
    std::int64_t before = cutBefore >= 1 ? raster::MulDiv(extent, cutBefore, full) : 0;
    std::int64_t after = cutAfter >= 1 ? raster::MulDiv(extent, cutAfter, full) : 0;
    const std::int64_t excess = 1 - (extent - before - after);
    if (excess > 0) {
        if (after != 0)
            ShaveInTurns(after, before, excess);
        else
            ShaveInTurns(before, after, excess);
    }
    return {before, extent - after};
}

} // namespace

bool CropRectangle(const CropState& state, PixelSize& size, PixelRect& rect) noexcept {
    rect = {0, 0, size.width, size.height};
    if (!(state.hasTarget || state.hasClip) || size.width <= 0 || size.height <= 0) return false;
    const Span x =
        VisibleSpan(size.width, state.target.width, state.visible.width, state.margins.left, state.margins.right);
    const Span y =
        VisibleSpan(size.height, state.target.height, state.visible.height, state.margins.top, state.margins.bottom);
    size = {Saturate(x.end - x.start), Saturate(y.end - y.start)};
    rect = {Saturate(x.start), Saturate(y.start), Saturate(x.end), Saturate(y.end)};
    return true;
}

bool RectangleInside(const PixelRect& rect, const PixelSize& size) noexcept {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= size.width && rect.bottom <= size.height;
}

bool CopyRectangle(const RasterView& target, const ConstRasterView& source, const PixelRect& rect) noexcept {
    if (!target.Usable() || !source.Usable()) return false;
    if (!RectangleInside(rect, {source.width, source.height})) return false;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    if (width > target.width || height > target.height) return false;
    for (std::int32_t n = 0; n < height; ++n)
        std::memcpy(target.Row(n), source.Row(rect.top + n) + static_cast<std::ptrdiff_t>(rect.left) * 3,
                    static_cast<std::size_t>(width) * 3);
    return true;
}

} // namespace wk::qzic
