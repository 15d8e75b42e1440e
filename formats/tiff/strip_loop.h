#pragma once
// Walks the strips of the selected image in file order and feeds each to the decompressor.
#include <cstdint>
#include <functional>

#include "formats/tiff/raw_rows.h"
#include "formats/tiff/tiff_image.h"
#include "formats/tiff/tiff_parser.h"

namespace wk::qzic::tiff {

// Called after each strip with the number of leading rows that no later strip can change; those
// rows are released from a windowed buffer afterwards.
using RowsDone = std::function<void(RawRows& raw, std::uint64_t rows)>;

// Refuses (Malformed) a picture whose raw rows are more than twice what its strips' data could
// decode to at the codec's largest expansion, before anything is allocated for it.
void CheckDataCanFill(const TiffImage& image, const TiffBytes& bytes);

void DecodeStrips(const TiffImage& image, TiffBytes& bytes, RawRows& raw, const RowsDone& rowsDone = {});

} // namespace wk::qzic::tiff
