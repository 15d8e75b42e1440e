#pragma once
// TransferBlock, versions 120 and 220: the image block of the save request and the block loads.
// A 24-byte TransferHeader, then either the encoded image (by value) or the ANSI name of the
// source file, which version 220 follows with a data item list (by reference).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exchange/code_page.h"
#include "exchange/data_items.h"

namespace wk::qzic {

enum class TransferVersion : std::uint16_t { NoItems = 120, WithItems = 220 };

inline constexpr std::size_t TransferHeaderSize = 24;

// Display scaling at offset 8: percentages and size in twips (the save request leaves them 0).
struct TransferScaling {
    std::uint16_t percentX = 0, percentY = 0;
    std::uint16_t twipsWidth = 0, twipsHeight = 0;
    friend bool operator==(const TransferScaling&, const TransferScaling&) = default;
};

// What a block is written from: the prepared save result.
struct TransferContent {
    ByteSpan encoded;                 // the block carries these bytes when not empty
    std::wstring_view fileName;       // otherwise it refers to this file
    std::wstring_view firstExtension; // the codec's first extension with its dot, empty for none
    bool ownBytes = false;              // the picture's own bytes, which need no codec
    std::uint32_t codecKeyPosition = 0; // the position half of the codec's key
    const DataTransferDataItem* group = nullptr; // version 220 by reference, when requested
    TransferScaling scaling{};
};

// Bytes the block takes; 0 when there is nothing to write.
std::uint64_t MeasureTransferBlock(const TransferContent& content, TransferVersion version, const CodePage& ansi);
// Writes the block at the start of `target` and returns its size, or 0 (nothing written) when it
// is empty, does not fit, or the codec is one no block can name.
std::uint64_t WriteTransferBlock(const TransferContent& content, std::span<std::uint8_t> target,
                                 TransferVersion version, const CodePage& ansi);

// What a reader finds in a block.
struct TransferBlockInfo {
    TransferVersion version = TransferVersion::NoItems;
    std::uint32_t blockSize = 0;
    TransferScaling scaling{};
    std::uint32_t format = 0;  // 1 to 8, 0 when nothing names a built-in format
    std::wstring fileName;     // empty for a block by value
    ByteSpan data;             // by value: offsets 26 + gap to the block end
    ItemList items;            // version 220 by reference; points into the block
};

// Reads a block that lies within `block`; nullopt when it is no valid TransferBlock (reserved
// field not 0, unknown version, size below 26 or beyond the bytes given, negative name length
// or gap, or a name area that leaves the block).
std::optional<TransferBlockInfo> ReadTransferBlock(ByteSpan block, const CodePage& ansi, ExtensionLookup lookup);

} // namespace wk::qzic
