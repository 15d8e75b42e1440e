#include "formats/tiff/strip_loop.h"

#include <algorithm>
#include <limits>

#include "formats/tiff/decompressor.h"
#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {

std::unique_ptr<Decompressor> MakeDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes) {
    switch (image.compression) {
    case 1: return MakeRawCopy();
    case 2: case 3: case 4: return MakeFaxDecompressor(image, bytes, maxBytes);
    case 5: return MakeLzwDecompressor(image);
    case 32773: return MakePackBitsDecompressor();
    default: Fail(Result::NoConverter);
    }
}

namespace {
// Room past a strip's output for decoders that copy in whole words.
constexpr std::uint64_t kCopySlack = 16;

std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t p;
    return __builtin_mul_overflow(a, b, &p) ? std::numeric_limits<std::uint64_t>::max() : p;
}

// The most raw bytes `count` bytes of a strip can decode to. PackBits: two bytes give a run of
// 128. LZW: a code has at least 9 bits and stands for a string of at most 4096 - 257 bytes.
// CCITT: every bit can end at most one row (a V0 code copies a whole row of the line above).
std::uint64_t LargestExpansion(const TiffImage& image, std::uint64_t count) {
    switch (image.compression) {
    case 1: return count;
    case 32773: return SaturatingMul(count, 64);
    case 5: return SaturatingMul(count / 9 + 1, 8 * 3839);
    default: return SaturatingMul(SaturatingMul(count, 8), image.RowBytes());
    }
}
} // namespace

void CheckDataCanFill(const TiffImage& image, const TiffBytes& bytes) {
    const std::uint64_t fileSize = bytes.size();
    std::uint64_t fillable = 0;
    for (std::size_t i = 0; i < image.stripOffsets.size(); ++i) {
        const std::uint64_t offset = image.stripOffsets[i];
        const std::uint64_t present = offset < fileSize ? fileSize - offset : 0;
        const std::uint64_t count = i < image.stripByteCounts.size() ? std::min<std::uint64_t>(image.stripByteCounts[i], present) : present;
        if (__builtin_add_overflow(fillable, LargestExpansion(image, count), &fillable)) return;
    }
    // Twice, so that a last strip cut short by the end of the file still shows what it has.
    if (SaturatingMul(image.RowBytes(), image.height) / 2 > fillable) Fail(Result::Malformed);
}

void DecodeStrips(const TiffImage& image, TiffBytes& bytes, RawRows& raw, const RowsDone& rowsDone) {
    const auto decompressor = MakeDecompressor(image, bytes, raw.maxBytes());
    const bool uncompressed = image.compression == 1;
    const std::uint64_t fileSize = bytes.size();
    const std::size_t strips = image.stripOffsets.size();

    std::uint32_t rowsRemaining = image.height;
    std::uint32_t rowsPerStrip = image.rowsPerStrip;
    // A height of 0 gives no total to clamp to; clamping would turn the row count into 0.
    if (image.height != 0) rowsPerStrip = std::min(rowsPerStrip, image.height);
    raw.rowStart = raw.writePos = 0;
    std::uint64_t bytesLeft = raw.size();

    for (std::size_t i = 0; i < strips; ++i) {
        const std::uint64_t offset = image.stripOffsets[i];
        if (i < image.stripRowCounts.size()) {
            rowsPerStrip = image.stripRowCounts[i];
            if (rowsRemaining != 0) rowsPerStrip = std::min(rowsPerStrip, rowsRemaining);
        }
        // Output bytes due from this strip: 13-byte rows at 8 rows per strip make 104. Without a
        // usable row count the strip may fill all that is left.
        std::uint64_t expected = (rowsPerStrip == 0 || rowsPerStrip == kRowsPerStripAbsent)
                                     ? bytesLeft
                                     : raw.rowBytes() * rowsPerStrip;

        std::uint64_t count;
        if (i < image.stripByteCounts.size()) {
            count = image.stripByteCounts[i];
            if (uncompressed) count = std::min(count, expected);
        } else if (uncompressed) {
            count = expected;
        } else {
            // A compressed strip with no byte count reads to the end of the data; this check keeps
            // the subtraction from wrapping.
            if (offset > fileSize) Fail(Result::Malformed);
            count = fileSize - offset;
        }
        if (!bytes.Has(offset, count)) {
            // Only the last strip may be cut short by the end of the data.
            count = offset > fileSize ? 0 : fileSize - offset;
            // In 1000 bytes of data, a strip at 900 claiming 200 is cut to 100. One starting at or
            // past the end gets 0 and is skipped without an error.
            if (count != 0 && i + 1 != strips) Fail(Result::Malformed);
            if (uncompressed) expected = count;
        }
        if (count != 0) {
            const StripInput input{bytes.From(offset, count), rowsPerStrip, std::min(expected, bytesLeft)};
            raw.Hold(std::max(raw.rowStart, raw.writePos) + input.budget + kCopySlack);
            decompressor->Strip(input, raw);
            if (rowsDone && raw.rowBytes() != 0) {
                // Output only moves forward: the rows below both positions are final.
                const std::uint64_t rows = std::min(raw.rowStart, raw.writePos) / raw.rowBytes();
                rowsDone(raw, rows);
                // A row left unfinished (CCITT data ending inside it) may hold bits up to its end.
                raw.Release(rows * raw.rowBytes(), std::max(raw.rowStart, raw.writePos) + raw.rowBytes() + kCopySlack);
            }
        }
        // Zero here means the height is unknown, so the strips run to the end of the list.
        // Otherwise 100 rows in strips of 32 go 32, 32, 32, 4, and the clamp keeps the subtraction
        // from wrapping.
        if (rowsRemaining != 0) {
            rowsRemaining -= rowsPerStrip;
            if (rowsRemaining == 0) break;
            rowsPerStrip = std::min(rowsPerStrip, rowsRemaining);
        }
        bytesLeft = raw.size() - std::min(raw.rowStart, raw.size());
    }
}

} // namespace wk::qzic::tiff
