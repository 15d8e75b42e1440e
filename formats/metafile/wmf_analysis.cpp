/*
 * Classifies WMF bits and, for a picture made of one bitmap, adjusts its resolution. The bits are
 * first compared with the blank template; failing that, a cursor feeds each record to a Walk,
 * which gathers window, palette and bitmap facts in one pass. The single-bitmap flag is
 * provisional during the walk: a matching blit sets it and later drawing or window changes clear
 * it. The snapping step relies on that flag and on the bitmap size stored with it.
 */
#include "formats/metafile/wmf_analysis.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "base/mul_div.h"
#include "formats/metafile/wmf_builders.h"
#include "formats/metafile/wmf_dib_blit.h"
#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

namespace {

// State, object, palette, clipping and mapping records: they draw nothing, so a bitmap drawn
// before them still is the whole picture.
constexpr std::uint16_t NonDrawing[] = {
    0x0000, 0x001E, 0x0035, 0x0037, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107,
    0x0108, 0x0127, 0x012C, 0x012D, 0x012E, 0x0139, 0x0142, 0x0149, 0x01F0, 0x01F9,
    0x0201, 0x0209, 0x020A, 0x020D, 0x020E, 0x020F, 0x0211, 0x0214, 0x0220, 0x0231,
    0x0234, 0x02FA, 0x02FB, 0x02FC, 0x0410, 0x0412, 0x0415, 0x0416, 0x0436, 0x06FF,
};

bool IsNonDrawing(std::uint16_t function) noexcept {
    return std::find(std::begin(NonDrawing), std::end(NonDrawing), function) != std::end(NonDrawing);
}

// Reads the extents and colour from their places in the template, rebuilds the template from them
// and compares all 76 bytes. Any other difference rejects the match, while bytes after the
// template are ignored.
std::optional<MetafileAnalysis> MatchBlankTemplate(ByteSpan bits) noexcept {
    if (bits.size() < BlankWmfTemplateSize) return std::nullopt;
    const LeBytes in(bits);
    const std::int16_t cy = *in.I16(34), cx = *in.I16(36);
    const std::uint32_t colour = *in.U32(44);
    const auto expected = BlankWmfTemplate(cx, cy, colour);
    if (!std::equal(expected.begin(), expected.end(), bits.begin())) return std::nullopt;
    MetafileAnalysis block;
    block.kind = BlankWmfTemplateKind;
    block.extentX = cx;
    block.extentY = cy;
    block.background = colour;
    return block;
}

// Running state of one pass. The bitmap fields are not reset when the flag is cleared, so they
// mean something only while SingleBitmapWmf is set in the kind.
struct Walk {
    MetafileAnalysis block;
    bool originSeen = false;
    bool extentSeen = false;
    bool blitSeen = false;
    bool paletteSeen = false;

    bool CoversWindow(const WmfDibBlit& blit) const noexcept {
        const WmfBlitBox& d = blit.destination;
        return d.x == block.originX && d.y == block.originY && d.width == block.extentX && d.height == block.extentY;
    }

    static bool IsPlainCopy(const WmfDibBlit& blit) noexcept {
        const DibHeader& dib = blit.dib;
        const bool drawableFormat = dib.compression == BiRgb || dib.compression == BiBitfields ||
                                    dib.bitCount == 16 || dib.bitCount == 32;
        // The DIB height may be negative for top-down rows, hence the absolute value. A blit
        // without a source size counts as whole.
        const bool wholeSource = !blit.hasSourceSize ||
                                 (blit.source.width == dib.width && blit.source.height == AbsoluteHeight(dib.height));
        return blit.rasterOp == RopSrcCopy && dib.bitCount != 0 && drawableFormat && blit.source.x == 0 &&
               blit.source.y == 0 && wholeSource;
    }

    void DibBlit(const WmfRecord& record) noexcept {
        const auto blit = ReadDibBlit(record);
        if (!blit) return;
        // Cleared before the tests, so only the latest blit can hold the flag. Earlier drawing
        // does not matter, because a plain copy over the whole window covers it.
        block.kind &= ~SingleBitmapWmf;
        blitSeen = true;
        if (!originSeen || !extentSeen || !CoversWindow(*blit) || !IsPlainCopy(*blit)) return;
        block.bitmapRecordOffset = record.offset;
        block.bitmapWidth = blit->hasSourceSize ? blit->source.width : blit->dib.width;
        block.bitmapHeight = blit->hasSourceSize ? blit->source.height : AbsoluteHeight(blit->dib.height);
        block.kind |= SingleBitmapWmf;
    }

    void Visit(const WmfRecord& record) noexcept {
        switch (record.function) {
        case wmf::CreatePalette:
            // Only the first palette's offset is kept.
            if (!paletteSeen) {
                paletteSeen = true;
                block.paletteRecordOffset = record.offset;
                block.kind |= WmfCreatesPalette;
            }
            return;
        case wmf::SetWindowOrg:
        case wmf::SetWindowExt: {
            // The blit was compared with the old window, so its match no longer holds once the
            // origin or extent is set again.
            block.kind &= ~SingleBitmapWmf;
            const auto point = WmfPointParams(record);
            if (!point) return;
            const bool origin = record.function == wmf::SetWindowOrg;
            (origin ? block.originX : block.extentX) = point->x;
            (origin ? block.originY : block.extentY) = point->y;
            // Later values still overwrite the stored window, but only those set before the first
            // blit count as a frame.
            if (!blitSeen) (origin ? originSeen : extentSeen) = true;
            return;
        }
        case wmf::DibBitBlt:
        case wmf::DibStretchBlt:
        case wmf::StretchDib:
            DibBlit(record);
            return;
        case wmf::PatBlt:
        case wmf::BitBlt:
        case wmf::StretchBlt:
            block.kind &= ~SingleBitmapWmf;
            blitSeen = true;
            return;
        default:
            // Function codes outside the list are taken as drawing, so an unknown record clears
            // the flag.
            if (!IsNonDrawing(record.function)) block.kind &= ~SingleBitmapWmf;
        }
    }
};

// 71 and 73 become 72, and likewise around 96, 120 and 300: rounding in the producer's
// arithmetic leaves these one off.
std::int32_t SnapResolution(std::int32_t r) noexcept {
    for (std::int32_t common : {72, 96, 120, 300})
        if (r == common - 1 || r == common + 1) return common;
    return r;
}

} // namespace

std::optional<WmfAnalysisResult> AnalyseWmfBits(ByteSpan bits) noexcept {
    if (!IsPlainWmf(bits)) return std::nullopt;
    // The template sets its own origin and extent, so it is framed without a walk.
    if (const auto blank = MatchBlankTemplate(bits)) return WmfAnalysisResult{*blank, true};

    Walk walk;
    WmfRecordCursor cursor(bits);
    while (const auto record = cursor.Next()) walk.Visit(*record);
    return WmfAnalysisResult{walk.block, walk.originSeen && walk.extentSeen};
}

void SnapSingleBitmapResolution(const MetafileAnalysis& analysis, MetafileRect& bounds,
                                std::int32_t& unitsPerInch) noexcept {
    if (!(analysis.kind & SingleBitmapWmf)) return;
    const std::int64_t boundsWidth = std::int64_t{bounds.right} - bounds.left;
    const std::int64_t boundsHeight = std::int64_t{bounds.bottom} - bounds.top;
    // The bitmap must be smaller in both directions; otherwise bounds and resolution stay as they
    // are.
    if (analysis.bitmapWidth >= boundsWidth || analysis.bitmapHeight >= boundsHeight) return;
    // At 1440 units per inch, a 400-pixel bitmap across 6067 units works out at 95, which snaps to
    // 96.
    const std::int32_t r =
        SnapResolution(raster::MulDiv(unitsPerInch, analysis.bitmapWidth, static_cast<std::int32_t>(boundsWidth)));
    if (r == unitsPerInch) return;
    const auto rescale = [&](std::int32_t v) { return v == 0 ? 0 : raster::MulDiv(v, r, unitsPerInch); };
    bounds.left = rescale(bounds.left);
    bounds.top = rescale(bounds.top);
    // Right and bottom come from the new corner plus the bitmap size instead of being rescaled, so
    // rounding cannot make the bounds differ from the bitmap.
    bounds.right = static_cast<std::int32_t>(std::int64_t{bounds.left} + analysis.bitmapWidth);
    bounds.bottom = static_cast<std::int32_t>(std::int64_t{bounds.top} + analysis.bitmapHeight);
    // Must come last, since rescale captures this variable by reference and divides by the old
    // value.
    unitsPerInch = r;
}

} // namespace wk::qzic
