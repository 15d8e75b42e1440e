/*
 * Reads a GIF's logical screen from the decoder's metadata and rebuilds the picture as it stands
 * after a given frame. The GifScreen that ReadGifScreen returns has the form CompositeGifFrames
 * needs to size its canvas and fill in the background. Frames are drawn in order on that one
 * canvas, and only the finished canvas is composited into the caller's rows.
 */
#include "image/wic_gif_frames.h"

#include "image/gif_canvas.h"
#include "image/wic_frame.h"

#include <vector>

namespace wk::qzic {

namespace {

// An unsigned integer or boolean metadata value; nullopt for any other type or none.
std::optional<std::uint32_t> Number(IWICMetadataQueryReader* reader, const wchar_t* name) {
    const MetadataValue value(reader, name);
    const PROPVARIANT& v = value.get();
    // PROPVARIANT is a tagged union, so only the member that `vt` names may be read.
    switch (v.vt) {
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_BOOL: return v.boolVal != VARIANT_FALSE ? 1u : 0u;
    default: return std::nullopt;
    }
}

// Zero, which is fully transparent black, is the answer whenever the entry cannot be had: no
// global colour table, no readable palette, or an index past its end.
std::uint32_t BackgroundEntry(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, IWICMetadataQueryReader* reader) {
    if (Number(reader, L"/logscrdesc/GlobalColorTableFlag").value_or(0) == 0) return 0;
    const std::uint32_t index = Number(reader, L"/logscrdesc/BackgroundColorIndex").value_or(0);
    ComPtr<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.put())) || !palette || FAILED(decoder->CopyPalette(palette.get())))
        return 0;
    UINT count = 0;
    if (FAILED(palette->GetColorCount(&count)) || index >= count) return 0;
    std::vector<WICColor> colours(count);
    UINT filled = 0;
    // GetColors may fill fewer entries than were asked for, so the index is checked again against
    // `filled`.
    if (FAILED(palette->GetColors(count, colours.data(), &filled)) || index >= filled) return 0;
    // Alpha is forced to opaque: 0x00102030 becomes 0xFF102030, which cannot be confused with the
    // 0 that means no background.
    return colours[index] | 0xFF000000u;
}

} // namespace

std::optional<GifScreen> ReadGifScreen(IWICImagingFactory* factory, IWICBitmapDecoder* decoder) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(decoder->GetMetadataQueryReader(reader.put())) || !reader) return std::nullopt;
    const auto width = Number(reader.get(), L"/logscrdesc/Width");
    const auto height = Number(reader.get(), L"/logscrdesc/Height");
    // A screen without area cannot hold a canvas, so a zero side counts as no screen at all.
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    return GifScreen{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height),
                     BackgroundEntry(factory, decoder, reader.get())};
}

bool CompositeGifFrames(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, std::uint32_t last,
                        const GifScreen& screen, Rgb8 background, const BgrRows& out) {
    GifCanvas canvas(screen.width, screen.height, screen.background);
    // Drawing starts at frame 0 because a frame may cover only part of the screen and rely on what
    // earlier ones left. `last` is included: 2 draws three frames.
    for (std::uint32_t i = 0; i <= last; ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(i, frame.put())) || !frame) return false;
        UINT width = 0, height = 0;
        GUID format{};
        if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format))) return false;
        const ComPtr<IWICMetadataQueryReader> reader = MetadataReader(frame.get());
        GifFrameFacts facts;
        // Missing metadata falls back to the screen's top left corner, disposal 0 and no
        // transparency.
        facts.left = static_cast<std::int32_t>(Number(reader.get(), L"/imgdesc/Left").value_or(0));
        facts.top = static_cast<std::int32_t>(Number(reader.get(), L"/imgdesc/Top").value_or(0));
        // The size comes from the frame itself, not from /imgdesc, so it matches the rows
        // ReadAsBgra returns.
        facts.width = static_cast<std::int32_t>(width);
        facts.height = static_cast<std::int32_t>(height);
        facts.disposal = Number(reader.get(), L"/grctlext/Disposal").value_or(0);
        facts.transparent = Number(reader.get(), L"/grctlext/TransparencyFlag").value_or(0) != 0;
        const auto bgra = ReadAsBgra(factory, frame.get(), format, facts.width, facts.height);
        if (!bgra) return false;
        canvas.Draw(facts, *bgra);
    }
    // Reached only once each frame has been drawn, so a failed read leaves `out` untouched.
    CompositeBgra(canvas.pixels(), background, out);
    return true;
}

} // namespace wk::qzic
