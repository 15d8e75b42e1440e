#pragma once
// Whether an embedded ICC profile (ICC.1:2022, 7.2 header, 7.3 tag table, 9.2.41 profileDescription,
// 9.2.44 and 9.2.42 the red, green and blue colorants, 10.24 textDescriptionType of version 2,
// 10.15 multiLocalizedUnicodeType) describes sRGB, so that transforming its pixels to sRGB would
// change nothing. Every offset and size comes from the profile and is checked; a profile that
// cannot be read counts as not sRGB.
#include "base/byte_readers.h"

namespace wk::qzic {

// True when the description names sRGB and the colorants are sRGB's primaries adapted to D50
// (IEC 61966-2-1). Both are asked: Rec. 709 profiles share the primaries but not the curves, and
// a name alone proves nothing.
bool IsSrgbProfile(ByteSpan icc);

} // namespace wk::qzic
