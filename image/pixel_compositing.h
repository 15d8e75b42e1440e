#pragma once
// Pixel rules of imaging-component decoding, over plain byte rows: compositing over the
// background colour, palette indices, and CMYK samples stored inverted (as Adobe writes them).
// Portable: no Windows headers.
#include <cstddef>
#include <cstdint>
#include <span>

namespace wk::qzic {

struct Rgb8 {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
};

// (channel × alpha + (255 − alpha) × background) / 255, integer division.
constexpr std::uint8_t CompositeChannel(std::uint32_t channel, std::uint32_t alpha, std::uint32_t background) noexcept {
    return static_cast<std::uint8_t>((channel * alpha + (255 - alpha) * background) / 255);
}

// A 32-bit colour laid out blue, green, red, alpha (palette entries, BGRA pixels) composited over
// `background`; the alpha byte is kept.
std::uint32_t CompositeEntry(std::uint32_t bgra, Rgb8 background) noexcept;

// Where 24-bit rows go: `height` rows of `stride` bytes, blue, green, red.
struct BgrRows {
    std::uint8_t* bits;
    std::size_t stride;
    std::int32_t width;
    std::int32_t height;
};

// Rows of width × 4 bytes in, each pixel composited over `background`.
void CompositeBgra(std::span<const std::uint8_t> bgra, Rgb8 background, const BgrRows& out) noexcept;

// Rows of indices of `bits` bits (1, 2, 4 or 8), most significant first, each row
// `indexStride` bytes. Pixels whose index is not below the palette's size are left untouched.
void ExpandIndices(std::span<const std::uint8_t> indices, std::size_t indexStride, std::int32_t bits,
                   std::span<const std::uint32_t> palette, const BgrRows& out) noexcept;

// Rows of width × 4 bytes C, M, Y, K, stored inverted: blue = K × Y / 255, green = K × M / 255,
// red = K × C / 255, each rounded to nearest.
void InvertedCmykToBgr(std::span<const std::uint8_t> cmyk, const BgrRows& out) noexcept;

} // namespace wk::qzic
