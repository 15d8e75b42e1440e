#pragma once
// Walking the records of WMF bits (MS-WMF 2.3: u32 size in 16-bit words, u16 function, then the
// parameters in the reverse order of the GDI call).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"

namespace wk::qzic {

namespace wmf {
inline constexpr std::uint16_t Eof = 0x0000;
inline constexpr std::uint16_t SetBkColor = 0x0201;
inline constexpr std::uint16_t SetWindowOrg = 0x020B;
inline constexpr std::uint16_t SetWindowExt = 0x020C;
inline constexpr std::uint16_t SelectObject = 0x012D;
inline constexpr std::uint16_t SelectPalette = 0x0234;
inline constexpr std::uint16_t CreatePalette = 0x00F7;
inline constexpr std::uint16_t CreatePenIndirect = 0x02FA;
inline constexpr std::uint16_t CreateBrushIndirect = 0x02FC;
inline constexpr std::uint16_t Rectangle = 0x041B;
inline constexpr std::uint16_t ExtTextOut = 0x0A32;
inline constexpr std::uint16_t Escape = 0x0626;
inline constexpr std::uint16_t PatBlt = 0x061D;
inline constexpr std::uint16_t BitBlt = 0x0922;
inline constexpr std::uint16_t StretchBlt = 0x0B23;
inline constexpr std::uint16_t DibBitBlt = 0x0940;
inline constexpr std::uint16_t DibStretchBlt = 0x0B41;
inline constexpr std::uint16_t StretchDib = 0x0F43;
} // namespace wmf

// Offset of the first parameter inside a record.
inline constexpr std::size_t WmfRecordParams = 6;

struct WmfRecord {
    std::size_t offset = 0; // in the WMF bits
    std::uint16_t function = 0;
    ByteSpan bytes;         // the whole record, header included

    // The parameter word at index i (i16), when the record holds it.
    std::optional<std::int16_t> Param(std::size_t i) const noexcept {
        return LeBytes(bytes).I16(WmfRecordParams + 2 * i);
    }
};

// Walks from header size x 2 to the smaller of the header's size x 2 and the block length.
// Stops at a record shorter than 3 words or one that would run past that end. Bits shorter
// than the 18-byte header, or with a header size of 8 words or less, have no records.
class WmfRecordCursor {
public:
    explicit WmfRecordCursor(ByteSpan bits) noexcept;
    std::optional<WmfRecord> Next() noexcept;

private:
    ByteSpan bits_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
};

// The value of a SETWINDOWORG or SETWINDOWEXT record, in call order (x, y).
struct WmfPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
std::optional<WmfPoint> WmfPointParams(const WmfRecord& record) noexcept;

// The first SETWINDOWEXT of the bits, if any.
std::optional<WmfPoint> FirstWindowExtent(ByteSpan bits) noexcept;

} // namespace wk::qzic
