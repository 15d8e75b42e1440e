#pragma once
// Device-independent bitmaps as EMF records carry them (MS-WMF 2.2.2.3 BitmapInfoHeader,
// 2.2.2.2 BitmapCoreHeader; MS-EMF 2.2.3 and the blit records): a header with its colour table
// and the pixel bits, each in its own bounds-checked span.
#include <cstdint>
#include <optional>

#include "formats/emfsvg/png_encoder.h"
#include "base/byte_readers.h"

namespace wk::qzic::emfsvg {

// Decoded pixels are capped so that a hostile header cannot ask for more than this.
inline constexpr std::uint64_t MaxDibPixels = 1u << 24;

struct Dib {
    RgbaImage image;
    bool hasAlpha = false; // a 32-bit DIB whose fourth byte is used
    bool bottomUp = false; // stored bottom row first: source rectangles count from the bottom
};

// 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS. Colour
// indices of DIB_PAL_COLORS (`paletteIndices`) have no palette to look in: they read as grey
// levels. Nothing when the header is unusable or the bits are too short for it.
std::optional<Dib> DecodeDib(ByteSpan info, ByteSpan bits, bool paletteIndices);

// The part [x, x+w) × [y, y+h) of an image, clamped to it; y counts from the top.
RgbaImage Crop(const RgbaImage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);

} // namespace wk::qzic::emfsvg
