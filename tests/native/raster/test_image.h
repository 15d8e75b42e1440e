#pragma once
// Owned 24-bit test images with an optional row padding that is filled with a sentinel, so that
// reading or writing past a row shows up.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/raster/raster_view.h"

namespace wk::qzic::test {

constexpr std::uint8_t PaddingSentinel = 0xA5;

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;
    std::vector<std::uint8_t> bytes;

    Image(std::int32_t w, std::int32_t h, std::int32_t padding = 0)
        : width(w), height(h), stride(static_cast<std::ptrdiff_t>(w) * 3 + padding),
          bytes(static_cast<std::size_t>(stride) * h, PaddingSentinel) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t k = 0; k < w * 3; ++k) bytes[y * stride + k] = 0;
    }

    std::uint8_t& at(std::int32_t x, std::int32_t y, int channel) { return bytes[y * stride + x * 3 + channel]; }
    std::uint8_t at(std::int32_t x, std::int32_t y, int channel) const { return bytes[y * stride + x * 3 + channel]; }

    RasterView view() { return {bytes.data(), width, height, stride}; }
    ConstRasterView view() const { return {bytes.data(), width, height, stride}; }

    // The pixel bytes without padding, row after row.
    std::vector<std::uint8_t> pixels() const {
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        std::vector<std::uint8_t> out(row * static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y) std::copy_n(bytes.data() + y * stride, row, out.data() + y * row);
        return out;
    }

    bool paddingIntact() const {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::ptrdiff_t k = width * 3; k < stride; ++k)
                if (bytes[y * stride + k] != PaddingSentinel) return false;
        return true;
    }
};

// Random pixels; `smooth` images vary slowly, as photographs do, so that the fractions matter.
inline Image RandomImage(std::mt19937& random, std::int32_t w, std::int32_t h, std::int32_t padding, bool smooth) {
    Image image(w, h, padding);
    std::uniform_int_distribution<int> byte(0, 255), step(-6, 6);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int value = byte(random);
                if (smooth && x > 0) value = std::clamp(image.at(x - 1, y, c) + step(random), 0, 255);
                image.at(x, y, c) = static_cast<std::uint8_t>(value);
            }
    return image;
}

// Every channel of every pixel from one row-major list of values.
inline Image Gray(std::int32_t w, std::int32_t h, const std::vector<int>& values) {
    Image image(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) image.at(x, y, c) = static_cast<std::uint8_t>(values[y * w + x]);
    return image;
}

inline std::vector<std::uint8_t> GrayPixels(const std::vector<int>& values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.insert(out.end(), 3, static_cast<std::uint8_t>(v));
    return out;
}

} // namespace wk::qzic::test
