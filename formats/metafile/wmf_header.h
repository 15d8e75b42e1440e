#pragma once
// Recognition of the 16-bit Windows metafile: the 22-byte placeable (Aldus) header and the
// 18-byte META_HEADER of the metafile bits.
#include <cstddef>
#include <cstdint>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

inline constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t PlaceableHeaderSize = 22;
inline constexpr std::size_t WmfHeaderSize = 18;

struct PlaceableHeader {
    MetafileRect box;           // i16 values, sign-extended
    std::uint16_t unitsPerInch; // as stored; 0 is read as 1440 by the loader
    std::uint16_t checksum;
};

// XOR of the ten 16-bit words in front of the checksum; the block must hold 22 bytes.
std::uint16_t PlaceableChecksum(ByteSpan block) noexcept;

// At least 22 bytes starting with the key; the checksum is not looked at.
bool HasPlaceableKey(ByteSpan block) noexcept;
// The header fields of a block that has the key.
PlaceableHeader ReadPlaceableHeader(ByteSpan block) noexcept;

// Has the key and a stored checksum of 0 or the computed one.
bool IsPlaceableWmf(ByteSpan block) noexcept;
// The same test; a stored 0 is replaced by the computed checksum in the block.
bool AcceptPlaceableWmf(MutableByteSpan block) noexcept;

// Longer than 18 bytes with type 1 or 2, header size 9 words and version 0x0100 or 0x0300.
bool IsPlainWmf(ByteSpan block) noexcept;
bool IsWmf(ByteSpan block) noexcept;

// Replaces the box of a placeable header and writes the checksum that matches it.
void WritePlaceableBox(MutableByteSpan block, const MetafileRect& box) noexcept;

// Writes a 22-byte placeable header (handle 0, reserved 0, computed checksum) into `out`.
void WritePlaceableHeader(std::uint8_t* out, const MetafileRect& box, std::uint16_t unitsPerInch) noexcept;

} // namespace wk::qzic
