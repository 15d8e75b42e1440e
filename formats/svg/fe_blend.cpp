// feBlend (Filter Effects 1, 9.4): in blended onto in2 by the mode.
#include "formats/svg/blend_modes.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

Canvas Blend(const Canvas& top, const Canvas& bottom, BlendMode mode) {
    Canvas out(top.width, top.height);
    for (std::size_t i = 0, n = out.pixels.size() / 4; i < n; ++i)
        StorePremultiplied(out.pixels.data() + i * 4,
                           BlendPixel(mode, LoadPremultiplied(top.pixels.data() + i * 4), LoadPremultiplied(bottom.pixels.data() + i * 4)));
    return out;
}

} // namespace wk::qzic::svg
