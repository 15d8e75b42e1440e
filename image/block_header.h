#pragma once
// The 24-byte header of a TransferBlock as the load and block messages read it.
#include <cstdint>
#include <cstring>

namespace wk::qzic {

struct BlockHeader {
    std::uint16_t reserved, version;
    std::uint32_t blockSize;
    std::uint16_t percentX, percentY;   // display scale in percent
    std::uint16_t twipsWidth, twipsHeight; // display size in twips
    std::int16_t nameLength, gap;
    char extension[4];
};
static_assert(sizeof(BlockHeader) == 24);

inline constexpr std::size_t BlockHeaderSize = sizeof(BlockHeader);
// The header, two bytes of name area: the smallest block that can hold a picture.
inline constexpr std::uint64_t SmallestBlock = 26;

// `bytes` must hold at least the header's first four bytes.
inline bool LooksLikeTransferBlock(const std::uint8_t* bytes) noexcept {
    std::uint16_t fields[2];
    std::memcpy(fields, bytes, sizeof fields);
    return fields[0] == 0 && (fields[1] == 120 || fields[1] == 220);
}

// `bytes` must hold the whole header.
inline BlockHeader ReadBlockHeader(const std::uint8_t* bytes) noexcept {
    BlockHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

} // namespace wk::qzic
