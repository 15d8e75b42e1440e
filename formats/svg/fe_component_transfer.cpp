// feComponentTransfer (Filter Effects 1, 9.7): a transfer function per straight component.
#include <cmath>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

// Takes a component in 0..1 and may return a value outside it, since linear and gamma results are
// not limited here. An empty table leaves the component unchanged.
double Apply(const TransferFunction& f, double c) {
    using Type = TransferFunction::Type;
    const std::size_t n = f.table.size();
    switch (f.type) {
    case Type::Identity:
        return c;
    case Type::Table: {
        if (n == 0) return c;
        // A single entry has no segment to interpolate, and n - 2 below would wrap around as an
        // unsigned value.
        if (n == 1) return f.table[0];
        const double pos = c * static_cast<double>(n - 1);
        // With three entries, c = 0.75 gives pos 1.5 and k 1, halfway between the last two. At c =
        // 1 the cap keeps k + 1 inside the table.
        const std::size_t k = std::min(static_cast<std::size_t>(pos), n - 2);
        return f.table[k] + (pos - static_cast<double>(k)) * (f.table[k + 1] - f.table[k]);
    }
    case Type::Discrete: {
        if (n == 0) return c;
        // Each entry covers an equal 1/n of the range; c = 1 would give index n, so it is capped
        // to the last.
        const std::size_t k = std::min(static_cast<std::size_t>(c * static_cast<double>(n)), n - 1);
        return f.table[k];
    }
    case Type::Linear:
        return f.slope * c + f.intercept;
    case Type::Gamma:
        return f.amplitude * std::pow(c, f.exponent) + f.offset;
    }
    return c;
}

} // namespace

void ComponentTransfer(Canvas& image, const ComponentTransferParams& params) {
    // One table per component: 256 inputs are all there are.
    std::array<std::array<std::uint8_t, 256>, 4> tables{};
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 256; ++v) tables[k][v] = Byte(Apply(params.funcs[k], v / 255.0));
    std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0, n = image.pixels.size() / 4; i < n; ++i, p += 4) {
        const Rgba c = LoadStraight(p);
        Rgba r;
        for (int k = 0; k < 4; ++k) r[k] = tables[k][Byte(c[k])] / 255.0;
        StoreStraight(p, r);
    }
}

} // namespace wk::qzic::svg
