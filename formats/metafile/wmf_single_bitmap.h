#pragma once
// The bitmap of a single-bitmap WMF, found in place so that it can be drawn with one
// StretchDIBits instead of playing the metafile.
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"
#include "formats/metafile/wmf_dib_blit.h"

namespace wk::qzic {

struct SingleBitmapSource {
    std::uint16_t function = 0;
    ByteSpan info;      // BITMAPINFO: header, BI_BITFIELDS masks and colour table
    ByteSpan pixels;    // every byte the header says the pixels take
    WmfBlitBox source;  // the source rectangle to draw from
    std::uint16_t colorUsage = 0;
};

// The DIB blit at `recordOffset` of the bits. Nothing when no DIB blit record lies there or
// when its colour table or pixels would reach past the record.
std::optional<SingleBitmapSource> LocateSingleBitmap(ByteSpan bits, std::uint64_t recordOffset) noexcept;

} // namespace wk::qzic
