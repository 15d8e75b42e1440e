#pragma once
// Conversion of raw sample rows into 24-bit BGR rows (blue, green, red per pixel).
#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/tiff/raw_rows.h"
#include "formats/tiff/tiff_image.h"

namespace wk::qzic::tiff {

struct Bgr {
    std::uint8_t blue, green, red;
};

// The lookup table of the palette/grey converter: ColorMap, GrayResponseCurve or a linear ramp.
using ColourTable = std::array<Bgr, 256>;
ColourTable BuildColourTable(const TiffImage& image);

// Turns the 16- or 32-bit samples of a little-endian file into the big-endian order in which the
// converters unpack bits (TIFF 6.0 section 2: the byte order covers sample data as well).
void SamplesToBigEndian(const TiffImage& image, RawRows& raw);

// Writes image.height rows of image.width pixels; row r of the output starts at out + r * stride.
void ConvertRows(const TiffImage& image, const RawRows& raw, std::uint8_t* out, std::size_t stride);

} // namespace wk::qzic::tiff
