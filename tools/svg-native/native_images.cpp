/*
 * Decodes an embedded PNG or JPEG from memory into 32-bit BGRA, leaving the output untouched on
 * failure.
 */
#include "tools/svg-native/native_services.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace wk::qzic::svg::native {

bool StbImages::Decode(std::span<const std::uint8_t> bytes, DecodedImage& image) {
    // The stb_image calls take the length as an int.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) return false;
    // Checked from the header alone, before the pixels are allocated.
    if (static_cast<long long>(w) * h > 64'000'000) return false;
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!rgba) return false;
    image.width = w;
    image.height = h;
    image.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    // Swaps red and blue; colours are not multiplied by alpha.
    for (std::size_t i = 0; i < image.bgra.size(); i += 4) {
        image.bgra[i] = rgba[i + 2];
        image.bgra[i + 1] = rgba[i + 1];
        image.bgra[i + 2] = rgba[i];
        image.bgra[i + 3] = rgba[i + 3];
    }
    stbi_image_free(rgba);
    return true;
}

} // namespace wk::qzic::svg::native
