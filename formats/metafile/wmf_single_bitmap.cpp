/*
 * Finds the bitmap inside one DIB blit record and describes it for direct drawing. The record is
 * bounded first, then its blit fields are read, and the sizes of the colour table and pixels are
 * derived from the DIB header. Both ranges must fit in the record before spans are cut from it.
 * Those spans view the caller's bits, which must outlive the result.
 */
#include "formats/metafile/wmf_single_bitmap.h"

#include <cstdlib>
#include <limits>

#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

namespace {

constexpr std::uint64_t InfoHeaderSize = 40;

std::optional<WmfRecord> RecordAt(ByteSpan bits, std::uint64_t offset) noexcept {
    const LeBytes in(bits);
    const auto words = in.U32(offset);
    const auto function = in.U16(offset + 4);
    // The size is doubled in 64 bits, so a large word count cannot wrap past the bounds check.
    if (!words || !function || !in.Has(offset, std::uint64_t{*words} * 2)) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    return WmfRecord{at, *function, bits.subspan(at, static_cast<std::size_t>(*words) * 2)};
}

std::uint64_t ColourTableBytes(const DibHeader& dib) noexcept {
    std::uint64_t entries = dib.colorsUsed;
    // A 4-bit DIB that states 0 colours has 16 entries, 64 bytes of table.
    if (entries == 0 && dib.bitCount >= 1 && dib.bitCount <= 8) entries = std::uint64_t{1} << dib.bitCount;
    const std::uint64_t masks = dib.compression == BiBitfields ? 12 : 0;
    return masks + entries * 4;
}

// Bytes of pixel data the DIB header promises: full padded rows for uncompressed bitmaps,
// the stated image size otherwise.
std::optional<std::uint64_t> PixelBytes(const DibHeader& dib) noexcept {
    if (dib.compression != BiRgb && dib.compression != BiBitfields) return dib.sizeImage;
    if (dib.width < 0) return std::nullopt;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    const std::uint64_t stride = (std::uint64_t(dib.width) * dib.bitCount + 31) / 32 * 4;
    // Widened before taking the absolute value, since INT32_MIN has no positive counterpart in 32
    // bits.
    const auto rows = static_cast<std::uint64_t>(std::abs(std::int64_t{dib.height}));
    if (rows != 0 && stride > std::numeric_limits<std::uint64_t>::max() / rows) return std::nullopt;
    return stride * rows;
}

} // namespace

std::optional<SingleBitmapSource> LocateSingleBitmap(ByteSpan bits, std::uint64_t recordOffset) noexcept {
    const auto record = RecordAt(bits, recordOffset);
    if (!record) return std::nullopt;
    const auto blit = ReadDibBlit(*record);
    if (!blit) return std::nullopt;

    const std::uint64_t infoBytes = InfoHeaderSize + ColourTableBytes(blit->dib);
    const auto pixelBytes = PixelBytes(blit->dib);
    const std::size_t size = record->bytes.size();
    if (!pixelBytes || !Fits(size, blit->dibOffset, infoBytes) ||
        !Fits(size, blit->dibOffset + infoBytes, *pixelBytes))
        return std::nullopt;

    SingleBitmapSource source;
    source.function = blit->function;
    source.info = record->bytes.subspan(blit->dibOffset, static_cast<std::size_t>(infoBytes));
    source.pixels = record->bytes.subspan(blit->dibOffset + static_cast<std::size_t>(infoBytes),
                                          static_cast<std::size_t>(*pixelBytes));
    // DIBBITBLT states no source size, so the whole bitmap becomes the source rectangle and the
    // record's source origin is not used.
    source.source = blit->hasSourceSize ? blit->source
                                        : WmfBlitBox{0, 0, blit->dib.width, AbsoluteHeight(blit->dib.height)};
    source.colorUsage = blit->function == wmf::StretchDib ? blit->colorUsage : 0;
    return source;
}

} // namespace wk::qzic
