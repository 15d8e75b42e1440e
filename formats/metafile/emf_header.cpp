/*
 * Recognises an enhanced metafile, looks for an EMF+ header comment right behind its header, and
 * derives the picture's pixel bounds, resolution and extents. The checks build on each other: the
 * size test in IsEmf is what lets the other functions dereference header fields without testing
 * each read. The size analysis first picks a scale in pixels per 0.01 mm, then applies it to the
 * frame rectangle.
 */
#include "formats/metafile/emf_header.h"

#include "base/mul_div.h"

namespace wk::qzic {

namespace {

constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmrGdiComment = 70;
constexpr std::uint32_t EmfPlusIdentifier = 0x2B464D45; // "EMF+"
constexpr std::int32_t FallbackDpi = 300;

// Sums as the 32-bit arithmetic of the format: wrapping, never undefined.
constexpr std::int32_t Wrap(std::int64_t v) noexcept { return static_cast<std::int32_t>(v); }

struct Scale {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    std::int32_t dpi = 0;
};

Scale ReferenceScale(const LeBytes& in) noexcept {
    const std::int32_t pixels = *in.I32(72);
    const std::int32_t millimetres = *in.I32(80);
    if (pixels <= 0 || millimetres <= 0) return {};
    const std::int32_t hundredths = Wrap(std::int64_t{millimetres} * 100);
    // 1920 pixels over 508 mm give 50800 hundredths and 2540 * 1920 / 50800 = 96 DPI.
    return {pixels, hundredths, raster::MulDiv(2540, pixels, hundredths)};
}

} // namespace

bool IsEmf(ByteSpan block) noexcept {
    const LeBytes in(block);
    if (block.size() <= 87 || in.U32(0) != EmrHeader || in.U32(40) != EmfSignature) return false;
    const std::uint32_t size = *in.U32(4);
    return size > 87 && size <= block.size();
}

std::optional<EmfPlusHeader> FindEmfPlusHeader(ByteSpan block) noexcept {
    if (!IsEmf(block)) return std::nullopt;
    const LeBytes in(block);
    const std::uint64_t at = *in.U32(4);
    // The 64-bit sum cannot wrap, and passing this test covers every read below, the last of which
    // ends at byte 40 of the comment.
    if (at + 44 >= block.size()) return std::nullopt;
    const bool header = in.U32(at) == EmrGdiComment && *in.U32(at + 4) >= 44 && *in.U32(at + 8) >= 32 &&
                        in.U32(at + 12) == EmfPlusIdentifier && *in.U16(at + 16) >= 0x4001 &&
                        *in.U32(at + 20) >= 28 && *in.U32(at + 24) >= 16;
    if (!header) return std::nullopt;
    return EmfPlusHeader{*in.I32(at + 36)};
}

std::optional<EmfSize> AnalyseEmfSize(ByteSpan block) noexcept {
    if (!IsEmf(block)) return std::nullopt;
    const LeBytes in(block);
    EmfSize result;

    Scale scale = ReferenceScale(in);
    if (const auto plus = FindEmfPlusHeader(block)) {
        result.hasEmfPlus = true;
        // When the two resolutions agree, the device's own ratio stays, because it is finer than
        // the rounded DPI.
        if (plus->logicalDpiX > 0 && plus->logicalDpiX != scale.dpi) scale = {plus->logicalDpiX, 2540, plus->logicalDpiX};
    }
    if (scale.dpi <= 0) scale = {FallbackDpi, 2540, FallbackDpi};

    const MetafileRect frame{*in.I32(24), *in.I32(28), *in.I32(32), *in.I32(36)};
    std::int32_t w = Wrap(std::int64_t{frame.right} - frame.left);
    std::int32_t h = Wrap(std::int64_t{frame.bottom} - frame.top);
    const auto toPixels = [&](std::int32_t v) { return raster::MulDiv(v, scale.numerator, scale.denominator); };
    MetafileRect bounds{toPixels(frame.left), toPixels(frame.top), toPixels(frame.right), toPixels(frame.bottom)};

    const bool emptyX = bounds.right <= bounds.left, emptyY = bounds.bottom <= bounds.top;
    if (emptyX || emptyY) {
        // One pixel in 0.01 mm, rounded: at 300 DPI (2540 + 150) / 300 = 8. The numerator is
        // positive here, as unusable scales were replaced above.
        const std::int32_t onePixel =
            Wrap((std::int64_t{scale.denominator} + scale.numerator / 2) / scale.numerator);
        w = Wrap(std::int64_t{w} + onePixel);
        h = Wrap(std::int64_t{h} + onePixel);
        // One empty axis enlarges both: x from 10 to 10 and y from 0 to 20 become 10 to 11 and 0
        // to 21.
        bounds.right = Wrap(emptyX ? std::int64_t{bounds.left} + 1 : std::int64_t{bounds.right} + 1);
        bounds.bottom = Wrap(emptyY ? std::int64_t{bounds.top} + 1 : std::int64_t{bounds.bottom} + 1);
    }

    result.geometry = {bounds, scale.dpi, {MappingAnisotropic, w, h}};
    return result;
}

} // namespace wk::qzic
