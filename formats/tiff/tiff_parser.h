#pragma once
// TIFF 6.0 header and image file directory parsing: selects the first usable image of a file
// and normalises its fields (resolution in DPI, rows per strip, pixel model).
#include <cstdint>

#include "formats/tiff/tiff_bytes.h"
#include "formats/tiff/tiff_image.h"

namespace wk::qzic::tiff {

// Checks the 8-byte header; returns the byte order reader and the first IFD offset.
struct TiffHeader {
    bool bigEndian;
    std::uint32_t firstIfd;
};
TiffHeader ReadHeader(std::span<const std::uint8_t> data);

// Parses the IFD chain from firstIfd and returns the selected image, or throws its result code.
TiffImage SelectImage(const TiffBytes& bytes, std::uint32_t firstIfd);

} // namespace wk::qzic::tiff
