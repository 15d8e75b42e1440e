#pragma once
// TIFF 6.0 header and image file directory parsing: selects the first usable image of a file
// and normalises its fields (resolution in DPI, rows per strip, pixel model).
#include <cstdint>

#include "base/byte_readers.h"
#include "formats/tiff/tiff_image.h"

namespace wk::qzic::tiff {

// The caller's TIFF bytes in the file's byte order. The decoder may patch them (PatchEntryAsLong).
using TiffBytes = WritableBytes;

// Checks the 8-byte header; returns the byte order reader and the first IFD offset.
struct TiffHeader {
    bool bigEndian;
    std::uint32_t firstIfd;
};
TiffHeader ReadHeader(std::span<const std::uint8_t> data);

// Parses the IFD chain from firstIfd and returns the selected image, or throws its result code.
TiffImage SelectImage(const TiffBytes& bytes, std::uint32_t firstIfd);

// Rewrites the 12-byte IFD entry at entryOffset as type LONG, count kept, with value, provided
// the entry still carries the expected tag. The only writes the decoder makes into the file.
void PatchEntryAsLong(TiffBytes& bytes, std::uint64_t entryOffset, std::uint16_t expectedTag, std::uint32_t value);

} // namespace wk::qzic::tiff
