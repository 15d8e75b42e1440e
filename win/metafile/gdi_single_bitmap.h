#pragma once
// Drawing a single-bitmap WMF with one StretchDIBits from the WMF's own DIB instead of playing
// the metafile.
#include <windows.h>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

// HALFTONE stretching into `destination`; false, drawing nothing, unless the analysis found a
// single bitmap whose record lies at its offset in `bits`.
bool DrawSingleBitmap(ByteSpan bits, const MetafileAnalysis& analysis, HDC dc, const RECT& destination) noexcept;

// The same, reading the bits from the handle.
bool DrawSingleBitmap(HMETAFILE wmf, const MetafileAnalysis& analysis, HDC dc, const RECT& destination) noexcept;

} // namespace wk::qzic
