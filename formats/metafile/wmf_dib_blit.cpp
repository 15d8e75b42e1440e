/*
 * Decodes three kinds of DIB blit record into one common structure. A table gives each kind its
 * minimum length, DIB position and optional fields, and one reader follows it, so the rest of the
 * engine need not know the record layouts.
 */
#include "formats/metafile/wmf_dib_blit.h"

namespace wk::qzic {

namespace {

struct Layout {
    std::uint16_t function;
    std::size_t minimumBytes;
    std::size_t dibOffset;
    bool stretch;
    std::size_t colorUsage; // 0: none
};

// Offsets from the start of the record; parameters run in reverse call order.
constexpr Layout Layouts[] = {
    {wmf::DibBitBlt, 66, 22, false, 0},
    {wmf::DibStretchBlt, 70, 26, true, 0},
    {wmf::StretchDib, 72, 28, true, 10},
};

const Layout* Find(std::uint16_t function) noexcept {
    for (const Layout& layout : Layouts)
        if (layout.function == function) return &layout;
    return nullptr;
}

} // namespace

// Negates in 64 bits to avoid signed overflow; INT32_MIN alone comes back unchanged and still
// negative.
std::int32_t AbsoluteHeight(std::int32_t height) noexcept {
    return height < 0 ? static_cast<std::int32_t>(-static_cast<std::int64_t>(height)) : height;
}

std::optional<WmfDibBlit> ReadDibBlit(const WmfRecord& record) noexcept {
    const Layout* layout = Find(record.function);
    // Each minimum is the DIB offset plus 44, which covers every dereferenced read below.
    if (!layout || record.bytes.size() < layout->minimumBytes) return std::nullopt;
    const LeBytes in(record.bytes);
    const auto i16 = [&](std::size_t at) -> std::int32_t { return *in.I16(at); };

    WmfDibBlit blit;
    blit.function = record.function;
    blit.rasterOp = *in.U32(6);
    // The fields behind the raster operation (and STRETCHDIB's colour usage), in record order:
    // [srcHeight, srcWidth,] ySrc, xSrc, [destHeight, destWidth | height, width], yDest, xDest.
    std::size_t at = layout->colorUsage ? 12 : 10;
    if (layout->colorUsage) blit.colorUsage = *in.U16(layout->colorUsage);
    // For StretchDib the source size is at 12 and 14, the remaining fields run from 16 to 27, and
    // the DIB starts at 28.
    if (layout->stretch) {
        blit.source.height = i16(at);
        blit.source.width = i16(at + 2);
        blit.hasSourceSize = true;
        at += 4;
    }
    blit.source.y = i16(at);
    blit.source.x = i16(at + 2);
    blit.destination.height = i16(at + 4);
    blit.destination.width = i16(at + 6);
    blit.destination.y = i16(at + 8);
    blit.destination.x = i16(at + 10);
    // The record holds one size for both sides; hasSourceSize stays unset so that callers can
    // tell.
    if (!layout->stretch) {
        blit.source.width = blit.destination.width;
        blit.source.height = blit.destination.height;
    }

    blit.dibOffset = layout->dibOffset;
    const std::size_t dib = layout->dibOffset;
    blit.dib = DibHeader{
        .width = *in.I32(dib + 4),
        .height = *in.I32(dib + 8),
        .bitCount = *in.U16(dib + 14),
        .compression = *in.U32(dib + 16),
        .sizeImage = *in.U32(dib + 20),
        .colorsUsed = *in.U32(dib + 32),
    };
    return blit;
}

} // namespace wk::qzic
