/*
 * Converts a canvas of premultiplied BGRA pixels to the straight RGBA that PNG stores, either
 * blended over a solid background or with its transparency kept.
 */
#include "tools/svg-native/native_services.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace wk::qzic::svg::native {

bool WritePng(const std::string& path, const Canvas& canvas, long background) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(canvas.width) * canvas.height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint8_t* p = canvas.pixels.data() + i;
        const unsigned a = p[3];
        if (background >= 0) {
            const unsigned br = background >> 16 & 0xFF, bg = background >> 8 & 0xFF, bb = background & 0xFF;
            // The colour already contains its alpha, so only the background is weighted: 64 at
            // alpha 128 over 255 gives 64 + 127 = 191.
            rgba[i] = static_cast<std::uint8_t>(p[2] + (br * (255 - a) + 127) / 255);
            rgba[i + 1] = static_cast<std::uint8_t>(p[1] + (bg * (255 - a) + 127) / 255);
            rgba[i + 2] = static_cast<std::uint8_t>(p[0] + (bb * (255 - a) + 127) / 255);
            rgba[i + 3] = 255;
        } else {
            // Divides the alpha out again with rounding: 64 at alpha 128 becomes 128. Alpha 0
            // gives 0 and avoids the division.
            auto un = [&](unsigned c) { return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
            rgba[i] = un(p[2]);
            rgba[i + 1] = un(p[1]);
            rgba[i + 2] = un(p[0]);
            rgba[i + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return stbi_write_png(path.c_str(), canvas.width, canvas.height, 4, rgba.data(), canvas.width * 4) != 0;
}

} // namespace wk::qzic::svg::native
