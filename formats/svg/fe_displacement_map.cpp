// feDisplacementMap (Filter Effects 1, 9.11): each pixel taken from the input at the offset that
// the map's channels give: P'(x, y) = P(x + scale · (XC(x, y) − 0.5), y + scale · (YC(x, y) − 0.5)).
// The map's channels are read premultiplied, as resvg and librsvg read them.
#include <cmath>
#include <cstring>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

Canvas DisplacementMap(const Canvas& in, const Canvas& map, double scaleX, double scaleY, int xChannel, int yChannel) {
    Canvas out(in.width, in.height);
    for (std::int32_t y = 0; y < in.height; ++y)
        for (std::int32_t x = 0; x < in.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * in.width + x) * 4;
            const Rgba m = LoadPremultiplied(map.pixels.data() + i);
            const double sx = std::floor(x + scaleX * (m[xChannel] - 0.5) + 0.5);
            const double sy = std::floor(y + scaleY * (m[yChannel] - 0.5) + 0.5);
            if (!(sx >= 0 && sx < in.width && sy >= 0 && sy < in.height)) continue;
            std::memcpy(out.pixels.data() + i,
                        in.pixels.data() + (static_cast<std::size_t>(sy) * in.width + static_cast<std::size_t>(sx)) * 4, 4);
        }
    return out;
}

} // namespace wk::qzic::svg
