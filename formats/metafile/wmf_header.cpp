/*
 * Tests, reads and writes the two WMF headers directly in the byte block. Reading and checking go
 * through bounds-checked little-endian access, where a missing word counts as 0. Both writers end
 * in StoreBoxAndChecksum, so a changed box and its checksum are stored together.
 */
#include "formats/metafile/wmf_header.h"

namespace wk::qzic {

std::uint16_t PlaceableChecksum(ByteSpan block) noexcept {
    const LeBytes in(block);
    std::uint16_t sum = 0;
    // The two key words alone give 0xCDD7 ^ 0x9AC6 = 0x5711; with an empty box at 0 and 1440
    // (0x05A0) units the sum is 0x52B1.
    for (std::size_t at = 0; at < 20; at += 2) sum ^= in.U16(at).value_or(0);
    return sum;
}

bool HasPlaceableKey(ByteSpan block) noexcept {
    return block.size() >= PlaceableHeaderSize && LeBytes(block).U32(0) == PlaceableKey;
}

PlaceableHeader ReadPlaceableHeader(ByteSpan block) noexcept {
    const LeBytes in(block);
    return PlaceableHeader{
        .box = {in.I16(6).value_or(0), in.I16(8).value_or(0), in.I16(10).value_or(0), in.I16(12).value_or(0)},
        .unitsPerInch = in.U16(14).value_or(0),
        .checksum = in.U16(20).value_or(0),
    };
}

bool IsPlaceableWmf(ByteSpan block) noexcept {
    if (!HasPlaceableKey(block)) return false;
    const std::uint16_t stored = ReadPlaceableHeader(block).checksum;
    return stored == 0 || stored == PlaceableChecksum(block);
}

bool AcceptPlaceableWmf(MutableByteSpan block) noexcept {
    if (!IsPlaceableWmf(block)) return false;
    // The checksum word lies at offset 20, outside the summed bytes, so storing it does not alter
    // the sum.
    if (ReadPlaceableHeader(block).checksum == 0) le::Store16(block.data() + 20, PlaceableChecksum(block));
    return true;
}

bool IsPlainWmf(ByteSpan block) noexcept {
    if (block.size() <= WmfHeaderSize) return false;
    const LeBytes in(block);
    const auto type = in.U16(0), headerWords = in.U16(2), version = in.U16(4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsWmf(ByteSpan block) noexcept { return IsPlaceableWmf(block) || IsPlainWmf(block); }

namespace {
void StoreBoxAndChecksum(std::uint8_t* out, const MetafileRect& box) noexcept {
    // The cast keeps the low 16 bits: -1 is stored as 0xFFFF and read back by I16 as -1.
    le::Store16(out + 6, static_cast<std::uint16_t>(box.left));
    le::Store16(out + 8, static_cast<std::uint16_t>(box.top));
    le::Store16(out + 10, static_cast<std::uint16_t>(box.right));
    le::Store16(out + 12, static_cast<std::uint16_t>(box.bottom));
    // Must follow the box stores, since the sum covers bytes 6 to 13.
    le::Store16(out + 20, PlaceableChecksum(ByteSpan(out, PlaceableHeaderSize)));
}
} // namespace

void WritePlaceableBox(MutableByteSpan block, const MetafileRect& box) noexcept {
    if (block.size() >= PlaceableHeaderSize) StoreBoxAndChecksum(block.data(), box);
}

// The caller provides 22 writable bytes. The other fields are written first because the checksum
// covers them too.
void WritePlaceableHeader(std::uint8_t* out, const MetafileRect& box, std::uint16_t unitsPerInch) noexcept {
    le::Store32(out, PlaceableKey);
    le::Store16(out + 4, 0);
    le::Store16(out + 14, unitsPerInch);
    le::Store32(out + 16, 0);
    StoreBoxAndChecksum(out, box);
}

} // namespace wk::qzic
