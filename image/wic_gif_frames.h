#pragma once
// The frames of an animated GIF as a viewer shows them, through the imaging component's GIF
// decoder and its metadata: the logical screen's size and background (/logscrdesc), each frame's
// place (/imgdesc) and disposal (/grctlext).
#include "image/pixel_compositing.h"

#include <wincodec.h>

#include <cstdint>
#include <optional>

namespace wk::qzic {

struct GifScreen {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t background = 0; // BGRA of the global palette's background entry; 0 without one
};

// Nullopt when the decoder reports no logical screen.
std::optional<GifScreen> ReadGifScreen(IWICImagingFactory* factory, IWICBitmapDecoder* decoder);

// Frames 0 to `last` drawn in turn on the screen, the result composited over `background` into
// `out` (the screen's size). False when a frame cannot be read.
bool CompositeGifFrames(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, std::uint32_t last,
                        const GifScreen& screen, Rgb8 background, const BgrRows& out);

} // namespace wk::qzic
