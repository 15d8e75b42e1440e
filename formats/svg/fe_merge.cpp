// feMerge (Filter Effects 1, 9.16): the merge nodes source-over each other, the first at the bottom.
#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

void MergeOver(Canvas& bottom, const Canvas& top) {
    for (std::size_t i = 0, n = bottom.pixels.size() / 4; i < n; ++i) {
        const std::uint8_t* s = top.pixels.data() + i * 4;
        std::uint8_t* d = bottom.pixels.data() + i * 4;
        const std::uint32_t inv = 255 - s[3];
        for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, s[c] + (d[c] * inv + 127) / 255));
    }
}

} // namespace wk::qzic::svg
