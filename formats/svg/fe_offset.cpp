// feOffset (Filter Effects 1, 9.17): the input moved; what comes in from outside is transparent.
#include <cstring>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

// Works backwards from each output pixel to its source at (x - dx, y - dy). With dx = 3, column 5
// reads column 2, while columns 0 to 2 have no source and keep what the new canvas holds.
Canvas Offset(const Canvas& in, std::int32_t dx, std::int32_t dy) {
    Canvas out(in.width, in.height);
    for (std::int32_t y = 0; y < in.height; ++y) {
        // Widened before subtracting, since y minus a large negative dy would overflow 32 bits.
        const std::int64_t sy = std::int64_t{y} - dy;
        if (sy < 0 || sy >= in.height) continue;
        for (std::int32_t x = 0; x < in.width; ++x) {
            const std::int64_t sx = std::int64_t{x} - dx;
            if (sx < 0 || sx >= in.width) continue;
            std::memcpy(out.pixels.data() + (static_cast<std::size_t>(y) * in.width + x) * 4,
                        in.pixels.data() + (static_cast<std::size_t>(sy) * in.width + sx) * 4, 4);
        }
    }
    return out;
}

} // namespace wk::qzic::svg
