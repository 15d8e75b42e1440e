#pragma once
// The interface between the strip loop and the decompressors of one compression scheme.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "formats/tiff/raw_rows.h"
#include "formats/tiff/tiff_image.h"
#include "formats/tiff/tiff_parser.h"

namespace wk::qzic::tiff {

struct StripInput {
    std::span<const std::uint8_t> bytes;
    std::uint32_t rows;   // rows in this strip; 0 when the height is being discovered
    std::uint64_t budget; // bytes the strip may produce
};

// A colour change in a bilevel row: the raw sample value `colour` (0 or 1) starts at `position`.
struct Change {
    std::uint32_t position;
    std::uint32_t colour;
};

// Takes completed bilevel rows as their colour changes, so that they need no conversion from the
// raw row. The changes of a row start at position 0, rise strictly, alternate in colour and end
// with one at the width; each colour runs up to the next change. Rows handed over are still
// written to the raw buffer, bit for bit the same.
class RunSink {
public:
    virtual void Row(std::uint64_t row, const Change* changes, std::size_t count) = 0;

protected:
    ~RunSink() = default;
};

class Decompressor {
public:
    virtual ~Decompressor() = default;
    // Decodes one strip into rows at raw.rowStart / raw.writePos and advances them.
    virtual void Strip(const StripInput& input, RawRows& raw) = 0;
};

// Chooses the decompressor for the image's compression; throws for one it cannot serve.
// CCITT decompressors may patch the T4Options entry in the caller's bytes. No working buffer
// may exceed maxBytes.
// A CCITT decompressor hands the rows it can describe exactly to `sink` (may be null).
std::unique_ptr<Decompressor> MakeDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes,
                                               RunSink* sink);

std::unique_ptr<Decompressor> MakeFaxDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes,
                                                  RunSink* sink);
std::unique_ptr<Decompressor> MakeLzwDecompressor(const TiffImage& image);
std::unique_ptr<Decompressor> MakePackBitsDecompressor();
std::unique_ptr<Decompressor> MakeRawCopy();

} // namespace wk::qzic::tiff
