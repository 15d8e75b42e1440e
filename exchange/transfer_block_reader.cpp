/*
 * Decodes a transfer block in either version. After the header checks, a name length of 0 selects
 * the by-value form, which returns a view of the image bytes; any other length selects the
 * by-reference form. There the format comes from the header, then the items, then the file name's
 * own extension, each later source serving when the format is still 0 or, for items, overriding
 * it.
 */
#include <algorithm>

#include "exchange/transfer_block.h"

namespace wk::qzic {

namespace {

constexpr std::size_t MinimumBlock = 26;

std::uint32_t BuiltInFormat(ExtensionLookup lookup, std::wstring_view extension) {
    if (extension.empty()) return 0;
    // The extension is looked up whole here, not cut to three characters.
    const std::uint32_t format = lookup(extension);
    return format >= 1 && format <= 8 ? format : 0;
}

// ANSI text of at most `bytes.size()` bytes, ending at its first NUL.
std::wstring AnsiUpToNul(ByteSpan bytes, const CodePage& ansi) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    const std::string_view text(begin, std::find(begin, begin + bytes.size(), '\0') - begin);
    return text.empty() ? std::wstring() : ansi.ToWide(text);
}

std::wstring_view AfterLastDot(std::wstring_view name) noexcept {
    const std::size_t dot = name.rfind(L'.');
    // "a.tar.gz" gives "gz"; a name without a dot, or ending in one, gives an empty view.
    return dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot + 1);
}

} // namespace

std::optional<TransferBlockInfo> ReadTransferBlock(ByteSpan block, const CodePage& ansi, ExtensionLookup lookup) {
    if (block.size() < MinimumBlock) return std::nullopt;
    const std::uint8_t* at = block.data();
    const std::uint16_t version = le::Load16(at + 2);
    const std::uint32_t size = le::Load32(at + 4);
    const auto nameLength = static_cast<std::int16_t>(le::Load16(at + 16));
    const auto gap = static_cast<std::int16_t>(le::Load16(at + 18));
    if (le::Load16(at) != 0 || (version != 120 && version != 220)) return std::nullopt;
    if (size < MinimumBlock || size > block.size() || nameLength < 0 || gap < 0) return std::nullopt;
    // From here on the declared size is the limit, so bytes after the block are never read.
    block = block.first(size);

    TransferBlockInfo info;
    info.version = static_cast<TransferVersion>(version);
    info.blockSize = size;
    info.scaling = {le::Load16(at + 8), le::Load16(at + 10), le::Load16(at + 12), le::Load16(at + 14)};
    info.format = BuiltInFormat(lookup, AnsiUpToNul(block.subspan(20, 4), ansi));

    // With name length 5 and gap 0, the name area covers offsets 24 to 29 and the content starts
    // at 31.
    const std::size_t contentStart = MinimumBlock + static_cast<std::size_t>(nameLength) + static_cast<std::size_t>(gap);
    if (nameLength == 0) {
        // A gap that reaches the block's end leaves the data empty, but the block is still
        // accepted.
        if (contentStart < size) info.data = block.subspan(contentStart);
        return info;
    }

    const std::size_t nameArea = static_cast<std::size_t>(nameLength) + 1;
    // The size is at least 26, so the subtraction cannot wrap; the check keeps the name read below
    // inside the block.
    if (nameArea > size - TransferHeaderSize) return std::nullopt;
    if (info.version == TransferVersion::WithItems && contentStart < size)
        ParseItemList(info.items, block.subspan(contentStart));

    // Item texts override the header: the last name wins, and every extension item first
    // clears the format the header gave.
    for (const auto& item : info.items) {
        const auto* text = dynamic_cast<const StringDataItem*>(item.get());
        // Heads and groups are passed over, and texts nested in a group are not searched.
        if (!text) continue;
        if (item->kind() == item_kind::FileName) {
            info.fileName = TextUpToNul(text->text());
        } else {
            info.format = BuiltInFormat(lookup, TextUpToNul(text->text()));
        }
    }
    // An empty last name item also leads here, even if an earlier item held a name.
    if (info.fileName.empty()) info.fileName = AnsiUpToNul(block.subspan(TransferHeaderSize, nameArea), ansi);
    if (info.format == 0) info.format = BuiltInFormat(lookup, AfterLastDot(info.fileName));
    return info;
}

} // namespace wk::qzic
