// Colour spaces and region helpers of the filter primitives.
#include <algorithm>
#include <array>
#include <cmath>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

using Table = std::array<std::uint8_t, 256>;

// The sRGB transfer function of IEC 61966-2-1 and its inverse, on 8-bit values.
Table MakeTable(bool toLinear) {
    // Indexed by the 8-bit level: 128 becomes 55 in linear light, and 55 maps back to 128.
    // Rounding loses dark levels, as 0 to 6 all become linear 0.
    Table t{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double v = toLinear ? (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4))
                                  : (c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
        t[i] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    }
    return t;
}

// Unpremultiplied, mapped, premultiplied again.
void Convert(Canvas& image, const Table& table) {
    std::uint8_t* p = image.pixels.data();
    const std::size_t n = image.pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const std::uint32_t a = p[3];
        // Avoids dividing by zero; the pixel stays as it is.
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            // The minimum keeps the index inside the table if a colour exceeds its alpha. With
            // alpha 128 and colour 64, the straight value is 128, the linear table gives 55 and 28
            // is stored.
            const std::uint32_t straight = std::min<std::uint32_t>(255, (p[c] * 255 + a / 2) / a);
            p[c] = static_cast<std::uint8_t>((table[straight] * a + 127) / 255);
        }
    }
}

} // namespace

void ToLinearRGB(Canvas& image) {
    // Built on the first call and reused by later ones.
    static const Table table = MakeTable(true);
    Convert(image, table);
}

void ToSRGB(Canvas& image) {
    static const Table table = MakeTable(false);
    Convert(image, table);
}

void ClearOutside(Canvas& image, const IntRect& keep) {
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        if (y < keep.y0 || y >= keep.y1 || keep.Empty()) {
            std::fill(row, row + static_cast<std::size_t>(image.width) * 4, 0);
            continue;
        }
        std::fill(row, row + static_cast<std::size_t>(std::clamp(keep.x0, 0, image.width)) * 4, 0);
        if (keep.x1 < image.width) std::fill(row + static_cast<std::size_t>(std::max(keep.x1, 0)) * 4, row + static_cast<std::size_t>(image.width) * 4, 0);
    }
}

} // namespace wk::qzic::svg
