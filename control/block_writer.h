#pragma once
// The TransferBlock that messages 2024, 2025 and 2029 write: the metafile form (the picture's
// metafile bits by value) or the name form (a reference to the picture's file).
#include <cstdint>
#include <vector>

namespace wk::qzic {

class ImageControl;

namespace block_flags {
inline constexpr std::uint32_t MetafileForm = 0x100; // the bits even when the picture has a file name
inline constexpr std::uint32_t Version120 = 0x200;   // no item list
} // namespace block_flags

enum class BlockTarget { Memory, File };

std::vector<std::uint8_t> BuildTransferBlock(ImageControl& control, std::uint32_t flags, BlockTarget target);

} // namespace wk::qzic
