#pragma once
// A view of 24-bit pixel memory: bytes blue, green, red; rows `stride` bytes apart in memory order.
// The views never own the pixels; the DIB sections (dib.h) or the caller's buffers do.
#include <cstddef>
#include <cstdint>

namespace wk::qzic {

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

template <typename Byte>
struct BasicRasterView {
    Byte* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;

    Byte* Row(std::int32_t y) const noexcept { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }

    // True when there is pixel memory for at least one pixel and a row holds `width` pixels.
    bool Usable() const noexcept {
        return pixels != nullptr && width > 0 && height > 0 && stride >= static_cast<std::ptrdiff_t>(width) * 3;
    }

    operator BasicRasterView<const std::uint8_t>() const noexcept { return {pixels, width, height, stride}; }
};

using RasterView = BasicRasterView<std::uint8_t>;
using ConstRasterView = BasicRasterView<const std::uint8_t>;

} // namespace wk::qzic
