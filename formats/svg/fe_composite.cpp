// feComposite (Filter Effects 1, 9.8): the Porter-Duff operators and the arithmetic one on
// premultiplied colour, `top` being in and `bottom` in2.
#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

Canvas Composite(const Canvas& top, const Canvas& bottom, const CompositeParams& params) {
    using Op = CompositeParams::Op;
    Canvas out(top.width, top.height);
    for (std::size_t i = 0, n = out.pixels.size() / 4; i < n; ++i) {
        const Rgba a = LoadPremultiplied(top.pixels.data() + i * 4);
        const Rgba b = LoadPremultiplied(bottom.pixels.data() + i * 4);
        double fa = 1, fb = 0; // result = a · fa + b · fb
        switch (params.op) {
        case Op::Over: fa = 1, fb = 1 - a[3]; break;
        case Op::In: fa = b[3], fb = 0; break;
        case Op::Out: fa = 1 - b[3], fb = 0; break;
        case Op::Atop: fa = b[3], fb = 1 - a[3]; break;
        case Op::Xor: fa = 1 - b[3], fb = 1 - a[3]; break;
        case Op::Arithmetic: break;
        }
        Rgba r;
        for (int k = 0; k < 4; ++k)
            r[k] = params.op == Op::Arithmetic ? params.k1 * a[k] * b[k] + params.k2 * a[k] + params.k3 * b[k] + params.k4
                                               : a[k] * fa + b[k] * fb;
        StorePremultiplied(out.pixels.data() + i * 4, r);
    }
    return out;
}

} // namespace wk::qzic::svg
