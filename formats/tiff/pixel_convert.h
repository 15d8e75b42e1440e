#pragma once
// Conversion of raw sample rows into 24-bit BGR rows (blue, green, red per pixel).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tiff/raw_rows.h"
#include "formats/tiff/tiff_image.h"

namespace wk::qzic::tiff {

struct Bgr {
    std::uint8_t blue, green, red;
};

// The lookup table of the palette/grey converter: ColorMap, GrayResponseCurve or a linear ramp.
using ColourTable = std::array<Bgr, 256>;
ColourTable BuildColourTable(const TiffImage& image);

// The output bytes of 1-bit pixels, built once per image from its two colours.
struct BilevelPatterns {
    std::array<std::uint8_t, 256 * 24> bytes; // eight pixels, for every byte value
    std::array<std::uint8_t, 2 * 192> runs;   // 64 pixels of byte 0x00, then of byte 0xFF
};

// Converts raw rows into the output. Each row is first put in the form the converters read:
// Predictor 2 undone for LZW data (TIFF 6.0 section 14), the bits of each byte of uncompressed
// FillOrder 2 data put back in order (section 8, as libtiff reads them), and samples of 16 bits
// and more, whole bytes wide, of a little-endian file turned into the big-endian order in which
// the converters unpack bits (section 2: the byte order covers sample data too).
class RowConverter {
public:
    // Row r of the output starts at out + r * stride.
    RowConverter(const TiffImage& image, bool bigEndian, std::uint8_t* out, std::size_t stride);

    // Converts the rows from the last one done up to `rows` (at most the image height).
    void Through(RawRows& raw, std::uint64_t rows);
    // The same into `band`, whose first row (at `band`) is the first row not yet done: the
    // rows of one band need be held only until it has been handed on.
    void ThroughBand(RawRows& raw, std::uint64_t rows, std::uint8_t* band);
    std::uint64_t RowsDone() const noexcept { return done_; }

private:
    void Prepare(std::uint8_t* row, std::uint64_t rowBytes) const;
    // True when the row was 1-bit pixels converted byte by byte.
    bool Convert(const std::uint8_t* row, std::uint64_t rowBytes, std::uint8_t* out) const;

    const TiffImage& image_;
    std::uint8_t* out_;
    std::size_t stride_;
    ColourTable table_;
    BilevelPatterns patterns_;
    bool fastIndexed_;
    bool predictor_;
    bool reverseBits_;        // uncompressed FillOrder 2
    std::uint32_t swapBytes_; // sample width to reverse, 0 for none
    bool fusedPredictor_;     // 8-bit RGB with Predictor 2: undone and swapped in one pass
    bool aboveMixed_ = false; // the last row converted was 1-bit pixels taken byte by byte
    std::uint64_t done_ = 0;
    std::uint64_t outFirst_ = 0; // the row that starts at out_
    std::vector<std::uint8_t> zeroRow_;
};

} // namespace wk::qzic::tiff
