// feFlood (Filter Effects 1, 9.14): the flood colour over the primitive subregion.
#include <algorithm>
#include <cstring>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

void Flood(Canvas& out, const IntRect& area, std::uint32_t premultiplied) {
    for (std::int32_t y = std::max(area.y0, 0); y < std::min(area.y1, out.height); ++y)
        for (std::int32_t x = std::max(area.x0, 0); x < std::min(area.x1, out.width); ++x)
            std::memcpy(out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * 4, &premultiplied, 4);
}

} // namespace wk::qzic::svg
