// feTile (Filter Effects 1, 9.20): the input's subregion repeated in both directions.
#include <cstring>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

Canvas Tile(const Canvas& in, const IntRect& tile) {
    Canvas out(in.width, in.height);
    // Clipping keeps the source reads below inside the image; it also makes the clipped size the
    // repeat period.
    const IntRect t = Intersect(tile, {0, 0, in.width, in.height});
    if (t.Empty()) return out;
    for (std::int32_t y = 0; y < in.height; ++y) {
        std::int32_t sy = (y - t.y0) % t.Height();
        // A C++ remainder takes the sign of the dividend: with t.y0 = 10 and height 4, row 7 gives
        // -3, raised to 1, so it reads source row 11.
        if (sy < 0) sy += t.Height();
        for (std::int32_t x = 0; x < in.width; ++x) {
            std::int32_t sx = (x - t.x0) % t.Width();
            if (sx < 0) sx += t.Width();
            std::memcpy(out.pixels.data() + (static_cast<std::size_t>(y) * in.width + x) * 4,
                        in.pixels.data() + (static_cast<std::size_t>(sy + t.y0) * in.width + sx + t.x0) * 4, 4);
        }
    }
    return out;
}

} // namespace wk::qzic::svg
