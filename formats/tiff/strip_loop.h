#pragma once
// Walks the strips of the selected image in file order and feeds each to the decompressor.
#include "formats/tiff/raw_rows.h"
#include "formats/tiff/tiff_bytes.h"
#include "formats/tiff/tiff_image.h"

namespace wk::qzic::tiff {

void DecodeStrips(const TiffImage& image, TiffBytes& bytes, RawRows& raw);

} // namespace wk::qzic::tiff
