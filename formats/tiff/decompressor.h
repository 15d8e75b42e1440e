#pragma once
// The interface between the strip loop and the decompressors of one compression scheme.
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

class Decompressor {
public:
    virtual ~Decompressor() = default;
    // Decodes one strip into rows at raw.rowStart / raw.writePos and advances them.
    virtual void Strip(const StripInput& input, RawRows& raw) = 0;
};

// Chooses the decompressor for the image's compression; throws for one it cannot serve.
// CCITT decompressors may patch the T4Options entry in the caller's bytes. No working buffer
// may exceed maxBytes.
std::unique_ptr<Decompressor> MakeDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes);

std::unique_ptr<Decompressor> MakeFaxDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes);
std::unique_ptr<Decompressor> MakeLzwDecompressor(const TiffImage& image);
std::unique_ptr<Decompressor> MakePackBitsDecompressor();
std::unique_ptr<Decompressor> MakeRawCopy();

} // namespace wk::qzic::tiff
