/*
 * Builds up an animated GIF's picture in one screen-sized BGRA buffer. Draw first undoes the frame
 * before it by that frame's own disposal, then snapshots the screen if the new frame asks to have
 * it restored, and copies pixels last. Frames must therefore come in playing order: each call
 * relies on the state the one before left.
 */
#include "image/gif_canvas.h"

#include <algorithm>
#include <cstring>

namespace wk::qzic {

namespace {

constexpr std::uint32_t RestoreBackground = 2, RestorePrevious = 3;

void Store(std::uint8_t* at, std::uint32_t bgra) noexcept {
    at[0] = static_cast<std::uint8_t>(bgra);
    at[1] = static_cast<std::uint8_t>(bgra >> 8);
    at[2] = static_cast<std::uint8_t>(bgra >> 16);
    at[3] = static_cast<std::uint8_t>(bgra >> 24);
}

} // namespace

GifCanvas::GifCanvas(std::int32_t width, std::int32_t height, std::uint32_t background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), background_(background),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

// The right and bottom edges are summed in 64 bits, so they cannot overflow. On a screen 100 wide,
// a frame at 90 of width 20 gives x0 = 90 and x1 = 100.
GifCanvas::Span GifCanvas::Clip(const GifFrameFacts& f) const noexcept {
    const auto clamp = [](std::int64_t v, std::int32_t most) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, most));
    };
    return {clamp(f.left, width_), clamp(f.top, height_), clamp(std::int64_t{f.left} + f.width, width_),
            clamp(std::int64_t{f.top} + f.height, height_)};
}

void GifCanvas::Dispose() {
    if (!drawn_) return;
    const Span s = Clip(last_);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    // The sizes agree only while a snapshot is held, as Draw clears it for other disposals.
    if (last_.disposal == RestorePrevious && saved_.size() == pixels_.size()) {
        for (std::int32_t y = s.y0; y < s.y1; ++y) {
            const std::size_t at = y * rowBytes + static_cast<std::size_t>(s.x0) * 4;
            std::memcpy(pixels_.data() + at, saved_.data() + at, static_cast<std::size_t>(s.x1 - s.x0) * 4);
        }
    } else if (last_.disposal == RestoreBackground) {
        const std::uint32_t fill = last_.transparent ? 0 : background_;
        for (std::int32_t y = s.y0; y < s.y1; ++y)
            for (std::int32_t x = s.x0; x < s.x1; ++x) Store(pixels_.data() + y * rowBytes + x * 4, fill);
    }
}

void GifCanvas::Draw(const GifFrameFacts& frame, std::span<const std::uint8_t> bgra) {
    Dispose();
    if (frame.disposal == RestorePrevious) saved_ = pixels_;
    else saved_.clear();
    // Recorded before the size check, so a frame whose pixels are refused is still disposed of
    // next time.
    last_ = frame;
    drawn_ = true;
    if (frame.width < 1 || frame.height < 1 ||
        bgra.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4)
        return;
    const Span s = Clip(frame);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    for (std::int32_t y = s.y0; y < s.y1; ++y) {
        // With left = -5, x0 is 0 and reading starts 5 pixels into each input row.
        const std::uint8_t* in = bgra.data() + (static_cast<std::size_t>(y - frame.top) * frame.width +
                                                static_cast<std::size_t>(s.x0 - frame.left)) * 4;
        std::uint8_t* out = pixels_.data() + y * rowBytes + static_cast<std::size_t>(s.x0) * 4;
        for (std::int32_t x = s.x0; x < s.x1; ++x, in += 4, out += 4)
            if (in[3] != 0) std::memcpy(out, in, 4);
    }
}

} // namespace wk::qzic
