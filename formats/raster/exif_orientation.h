#pragma once
// The Orientation tag (274) of a photo, read from the bytes themselves: a JPEG's Exif APP1 segment
// (Exif 2.32, 4.5.4 and 4.6.2; JPEG, ITU-T T.81, B.1.1.4 for the marker walk) or a TIFF's first
// IFD (TIFF 6.0, section 2). For platforms whose imaging component exposes no Exif reader.
//
// Refused, giving 0: a tag that is absent, of another type than SHORT, with a count other than 1 or
// a value outside 1 to 8; an IFD or segment that runs past its bytes; a JPEG whose Exif segment
// does not come before the first scan. Every offset comes from the file and is checked.
#include "base/byte_readers.h"

#include <cstdint>

namespace wk::qzic {

// 1 to 8 as Exif defines them (1: stored upright), or 0 when the bytes carry no usable tag.
std::uint16_t JpegExifOrientation(ByteSpan jpeg);
std::uint16_t TiffOrientation(ByteSpan tiff);

} // namespace wk::qzic
