/*
 * Recovers file name, format and scaling from an "IC Format" block. Bad magic or sizes in the
 * header reject the whole block, while a malformed item merely ends the item walk and keeps what
 * was read. The items are consulted first; the ANSI name area and the header's extension fill in
 * only what they left empty.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "exchange/data_items.h"
#include "exchange/ic_format_block.h"

namespace wk::qzic {

namespace {

constexpr std::size_t MinimumHeader = 28;
constexpr std::size_t LookupChars = 3;

std::uint32_t BuiltInFormat(ExtensionLookup lookup, std::wstring_view extension) {
    // "jpeg" is looked up as "jpe". A result outside 1 to 8 becomes 0, which lets the caller try
    // its next source.
    extension = extension.substr(0, LookupChars);
    if (extension.empty()) return 0;
    const std::uint32_t format = lookup(extension);
    return format >= 1 && format <= 8 ? format : 0;
}

// UTF-16 text of an item payload, ending at its first NUL or at the payload's end.
std::wstring ItemText(ByteSpan payload) {
    std::wstring text;
    // An odd last byte is ignored. Unlike StringDataItem, this keeps the last unit: 6 bytes
    // holding "png" without a NUL give three characters, not two.
    for (std::size_t at = 0; at + 2 <= payload.size(); at += 2) {
        const std::uint16_t unit = le::Load16(payload.data() + at);
        if (unit == 0) break;
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

std::string_view BytesUpToNul(ByteSpan bytes) noexcept {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return {begin, static_cast<std::size_t>(std::find(begin, begin + bytes.size(), '\0') - begin)};
}

} // namespace

std::optional<ICFormatInfo> ReadICFormatBlock(ByteSpan block, const CodePage& ansi, ExtensionLookup lookup) {
    if (block.size() < MinimumHeader || le::Load32(block.data()) != ICFormatMagic) return std::nullopt;
    const std::uint32_t headerSize = le::Load32(block.data() + 4);
    if (headerSize < MinimumHeader || headerSize > block.size()) return std::nullopt;

    // A 28-byte header ends inside the size field at 26, so the zero-filled copy supplies its
    // upper half. Bytes of a header beyond 30 are skipped, since the payload starts at headerSize.
    std::array<std::uint8_t, ICFormatHeaderSize> header{};
    std::memcpy(header.data(), block.data(), std::min<std::size_t>(headerSize, header.size()));
    ByteSpan payload = block.subspan(headerSize);
    // A declared size of 0 means that the payload runs to the block's end; any other value cuts
    // off trailing bytes.
    if (const std::uint32_t declared = le::Load32(header.data() + 26); declared != 0) {
        if (declared > payload.size()) return std::nullopt;
        payload = payload.first(declared);
    }
    const auto nameBytes = static_cast<std::int16_t>(le::Load16(header.data() + 20));
    // The area is one byte longer than the stored count: "a.png" is written with count 6 and takes
    // 7 bytes. A count of 0 or below means no area.
    const std::size_t nameArea = nameBytes > 0 ? static_cast<std::size_t>(nameBytes) + 1 : 0;
    if (nameArea > payload.size()) return std::nullopt;

    ICFormatInfo info;
    info.scaleA = static_cast<std::int32_t>(le::Load32(header.data() + 8));
    info.scaleB = static_cast<std::int32_t>(le::Load32(header.data() + 12));
    info.scalingMode = le::Load32(header.data() + 16);

    for (ByteSpan items = payload.subspan(nameArea); items.size() >= ItemHeaderSize;) {
        const ItemHeader item = ReadItemHeader(items.data());
        // The loop condition guarantees 12 bytes, so the subtraction cannot wrap.
        if (item.kind == item_kind::End || item.size > items.size() - ItemHeaderSize) break;
        const ByteSpan text = items.subspan(ItemHeaderSize, item.size);
        items = items.subspan(ItemHeaderSize + item.size);
        if (item.size == 0) continue;
        // The first name with text wins, whereas each non-empty extension item replaces the
        // format, even with 0.
        if (item.kind == item_kind::FileName && info.fileName.empty()) {
            info.fileName = ItemText(text);
        } else if (item.kind == item_kind::FileExtension) {
            info.format = BuiltInFormat(lookup, ItemText(text));
        }
    }

    if (info.fileName.empty() && nameArea > 0) {
        const std::string_view name = BytesUpToNul(payload.first(nameArea));
        if (!name.empty()) info.fileName = ansi.ToWide(name);
    }
    if (info.format == 0) {
        const std::string_view extension = BytesUpToNul(ByteSpan(header).subspan(22, 4));
        if (!extension.empty()) info.format = BuiltInFormat(lookup, ansi.ToWide(extension));
    }
    return info;
}

} // namespace wk::qzic
