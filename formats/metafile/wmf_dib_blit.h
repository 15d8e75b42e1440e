#pragma once
// The three WMF records that carry a device-independent bitmap: META_DIBBITBLT,
// META_DIBSTRETCHBLT and META_STRETCHDIB (MS-WMF 2.3.1).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"
#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

inline constexpr std::uint32_t RopSrcCopy = 0x00CC0020;
inline constexpr std::uint32_t BiRgb = 0;
inline constexpr std::uint32_t BiBitfields = 3;

struct WmfBlitBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The BITMAPINFOHEADER fields the engine looks at.
struct DibHeader {
    std::int32_t width = 0;
    std::int32_t height = 0; // as stored: negative for top-down rows
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
};

struct WmfDibBlit {
    std::uint16_t function = 0;
    std::uint32_t rasterOp = 0;
    WmfBlitBox destination;
    WmfBlitBox source;            // DIBBITBLT: origin only, its size is the destination size
    bool hasSourceSize = false;   // the stretch forms
    std::uint16_t colorUsage = 0; // DIB_RGB_COLORS except where STRETCHDIB says otherwise
    std::size_t dibOffset = 0;    // BITMAPINFO, from the start of the record
    DibHeader dib;
};

// The record's fixed fields and DIB header; nothing when the record is too short to hold them
// (shorter than 66, 70 or 72 bytes respectively) or is no DIB blit.
std::optional<WmfDibBlit> ReadDibBlit(const WmfRecord& record) noexcept;

// |height| without overflow at INT32_MIN.
std::int32_t AbsoluteHeight(std::int32_t height) noexcept;

} // namespace wk::qzic
