#pragma once
// The logical screen of an animated GIF, on which each frame is drawn over the ones before it as
// a viewer shows them (GIF89a, section 23: the disposal method of a frame says what becomes of
// its rectangle before the next frame is drawn). Portable: no Windows headers.
#include <cstdint>
#include <span>
#include <vector>

namespace wk::qzic {

struct GifFrameFacts {
    std::int32_t left = 0, top = 0, width = 0, height = 0; // on the logical screen
    std::uint32_t disposal = 0; // 0, 1 keep the frame; 2 restore the background; 3 the previous picture
    bool transparent = false;   // the frame has a transparent colour index
};

class GifCanvas {
public:
    // Starts fully transparent. `background` (blue, green, red, alpha 255) fills the rectangle of a
    // frame without transparency that restores the background; one with transparency is cleared
    // to transparent, as Pillow does.
    GifCanvas(std::int32_t width, std::int32_t height, std::uint32_t background);

    // Disposes of the frame drawn before, then draws this one's width × height BGRA pixels; fully
    // transparent pixels leave the screen as it is. Parts outside the screen are cut off.
    void Draw(const GifFrameFacts& frame, std::span<const std::uint8_t> bgra);

    // Rows of width × 4 bytes, blue, green, red, alpha.
    std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }

private:
    struct Span {
        std::int32_t x0, y0, x1, y1;
    };
    Span Clip(const GifFrameFacts& frame) const noexcept;
    void Dispose();

    std::int32_t width_, height_;
    std::uint32_t background_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> saved_; // the screen before the last frame, for disposal 3
    GifFrameFacts last_{};
    bool drawn_ = false;
};

} // namespace wk::qzic
