/*
 * Converts four-byte pixels and palette indices into rows of blue, green and red bytes. The
 * converters share ForEachPixel, which walks the rows and bounds them by the source, and supply
 * only the work for one pixel. ExpandIndices ignores alpha, so a palette with transparency has to
 * go through CompositeEntry first.
 */
#include "image/pixel_compositing.h"

#include "base/mul_div.h"

#include <algorithm>

namespace wk::qzic {

namespace {

std::size_t RowBytes(std::int32_t width, std::int32_t bytesPerPixel) noexcept {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
}

// Calls `pixel(row, x, dib)` for every pixel whose source row lies inside `source`.
template <typename Pixel>
void ForEachPixel(std::span<const std::uint8_t> source, std::size_t sourceStride, const BgrRows& out,
                  Pixel&& pixel) noexcept {
    // Rejects a negative width before its huge unsigned row size is used, and a zero stride before
    // the division.
    if (out.width <= 0 || out.height <= 0 || sourceStride == 0) return;
    // Only whole source rows count: 1000 bytes at a stride of 400 fill two rows, and the remaining
    // output rows keep their content.
    const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(out.height), source.size() / sourceStride);
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = source.data() + y * sourceStride;
        std::uint8_t* dib = out.bits + y * out.stride;
        for (std::int32_t x = 0; x < out.width; ++x, dib += 3) pixel(row, x, dib);
    }
}

std::uint8_t Channel(std::uint32_t bgra, int shift) noexcept { return static_cast<std::uint8_t>(bgra >> shift); }

} // namespace

std::uint32_t CompositeEntry(std::uint32_t bgra, Rgb8 background) noexcept {
    const std::uint32_t alpha = bgra >> 24;
    if (alpha == 255) return bgra;
    const std::uint32_t blue = CompositeChannel(Channel(bgra, 0), alpha, background.blue);
    const std::uint32_t green = CompositeChannel(Channel(bgra, 8), alpha, background.green);
    const std::uint32_t red = CompositeChannel(Channel(bgra, 16), alpha, background.red);
    // Alpha is kept in the entry, so passing a translucent result in again would blend it again.
    return blue | green << 8 | red << 16 | alpha << 24;
}

void CompositeBgra(std::span<const std::uint8_t> bgra, Rgb8 background, const BgrRows& out) noexcept {
    ForEachPixel(bgra, RowBytes(out.width, 4), out, [&](const std::uint8_t* row, std::int32_t x, std::uint8_t* dib) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        const std::uint32_t a = p[3];
        dib[0] = CompositeChannel(p[0], a, background.blue);
        dib[1] = CompositeChannel(p[1], a, background.green);
        dib[2] = CompositeChannel(p[2], a, background.red);
    });
}

void ExpandIndices(std::span<const std::uint8_t> indices, std::size_t indexStride, std::int32_t bits,
                   std::span<const std::uint32_t> palette, const BgrRows& out) noexcept {
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return;
    // A row must hold all its indices, rounded up to bytes: 10 pixels of 1 bit need 2.
    if ((static_cast<std::size_t>(out.width) * static_cast<std::size_t>(bits) + 7) / 8 > indexStride) return;
    const std::uint32_t mask = (1u << bits) - 1;
    const std::int32_t perByte = 8 / bits;
    ForEachPixel(indices, indexStride, out, [&](const std::uint8_t* row, std::int32_t x, std::uint8_t* dib) {
        // The leftmost pixel sits in the highest bits. With 2 bits, x = 5 is the second pixel of
        // byte 1, so the shift is 4.
        const int shift = 8 - bits * (x % perByte + 1);
        const std::uint32_t index = (row[x / perByte] >> shift) & mask;
        // An index beyond the palette leaves the output pixel untouched.
        if (index >= palette.size()) return;
        const std::uint32_t entry = palette[index];
        dib[0] = Channel(entry, 0);
        dib[1] = Channel(entry, 8);
        dib[2] = Channel(entry, 16);
    });
}

void InvertedCmykToBgr(std::span<const std::uint8_t> cmyk, const BgrRows& out) noexcept {
    ForEachPixel(cmyk, RowBytes(out.width, 4), out, [](const std::uint8_t* row, std::int32_t x, std::uint8_t* dib) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        // Inverted values count missing ink, so 255 means none. Black 128 with cyan 255 gives red
        // 128, and black 0 gives a black pixel.
        dib[0] = static_cast<std::uint8_t>(raster::MulDiv(p[3], p[2], 255));
        dib[1] = static_cast<std::uint8_t>(raster::MulDiv(p[3], p[1], 255));
        dib[2] = static_cast<std::uint8_t>(raster::MulDiv(p[3], p[0], 255));
    });
}

} // namespace wk::qzic
