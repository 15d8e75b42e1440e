/*
 * Turns names, extensions and picture geometry into tagged items and back. The writers return a
 * count computed from the fields alone, so a buffer sized by a null-target call fits the second
 * call as long as the item is unchanged. Items built over a payload parse it in their constructor
 * and then hold their own copy of the values.
 */
#include "exchange/data_items.h"

#include <cstring>

namespace wk::qzic {

std::size_t WriteItemHeader(std::uint8_t* target, const ItemHeader& header) noexcept {
    if (target) {
        le::Store32(target, header.kind);
        le::Store32(target + 4, header.size);
        le::Store32(target + 8, header.tag);
    }
    return ItemHeaderSize;
}

ItemHeader ReadItemHeader(const std::uint8_t* at) noexcept {
    return {le::Load32(at), le::Load32(at + 4), le::Load32(at + 8)};
}

std::wstring_view WithoutDot(std::wstring_view extension) noexcept {
    // Drops one dot at most: "..png" becomes ".png". The result is a view into the caller's
    // characters.
    if (!extension.empty() && extension.front() == L'.') extension.remove_prefix(1);
    return extension;
}

std::wstring TextUpToNul(const std::wstring& text) {
    // Without a NUL, find gives npos and substr returns the whole text.
    return text.substr(0, text.find(L'\0'));
}

StringDataItem::StringDataItem(std::wstring text, std::int32_t kind) : ICDataItem(kind), text_(std::move(text)) {}

StringDataItem::StringDataItem(ByteSpan payload, std::int32_t kind) : ICDataItem(kind, payload) {
    Parse();
}

void StringDataItem::Parse() {
    const ByteSpan bytes = payloadBytes();
    if (!bytes.data()) return;
    // 8 or 9 bytes give 3 units. The last whole unit is dropped unread, and the guard keeps 0 / 2
    // - 1 from wrapping to a huge count.
    const std::size_t units = bytes.size() < 2 ? 0 : bytes.size() / 2 - 1;
    text_.resize(units);
    for (std::size_t i = 0; i < units; ++i) text_[i] = static_cast<wchar_t>(le::Load16(bytes.data() + 2 * i));
}

std::size_t StringDataItem::SerializeText(std::uint8_t* target) const noexcept {
    // For "png" the payload is 2 x (3 + 1) = 8 bytes and the item 20.
    const std::size_t payload = 2 * (text_.size() + 1);
    WriteItemHeader(target, {static_cast<std::uint32_t>(kind()), static_cast<std::uint32_t>(payload), 0});
    if (target) {
        std::uint8_t* at = target + ItemHeaderSize;
        for (wchar_t unit : text_) {
            le::Store16(at, static_cast<std::uint16_t>(unit));
            at += 2;
        }
        le::Store16(at, 0);
    }
    return ItemHeaderSize + payload;
}

DTHeadDataItem::DTHeadDataItem(const HeadRecord& geometry) noexcept
    : ICDataItem(item_kind::Head), record_(geometry) {}

DTHeadDataItem::DTHeadDataItem(ByteSpan payload) noexcept : ICDataItem(item_kind::Head, payload) {
    Parse();
}

void DTHeadDataItem::Parse() {
    const ByteSpan bytes = payloadBytes();
    if (bytes.size() < HeadRecord::Size) return;
    const std::uint32_t declared = le::Load32(bytes.data());
    // A payload of 60 bytes that declares 48 is ignored, and the record keeps its former values.
    if (declared == 0 || declared != bytes.size()) return;
    const std::uint8_t* at = bytes.data();
    record_.recordSize = declared;
    // The array order is the stored order: mapMode, index 5, lies at 4 + 4 x 5 = 24 and yExt at
    // 32, so the reserved bytes start at 36. Serialize() must list the fields in the same order.
    std::int32_t* fields[] = {&record_.left,         &record_.top,     &record_.right, &record_.bottom,
                              &record_.unitsPerInch, &record_.mapMode, &record_.xExt,  &record_.yExt};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = static_cast<std::int32_t>(le::Load32(at + 4 + 4 * i));
    std::memcpy(record_.reserved.data(), at + 36, record_.reserved.size());
}

std::size_t DTHeadDataItem::Serialize(std::uint8_t* target) const {
    WriteItemHeader(target, {item_kind::Head, HeadRecord::Size, 0});
    if (target) {
        std::uint8_t* at = target + ItemHeaderSize;
        const std::int32_t fields[] = {record_.left,         record_.top,     record_.right, record_.bottom,
                                       record_.unitsPerInch, record_.mapMode, record_.xExt,  record_.yExt};
        le::Store32(at, record_.recordSize);
        for (std::size_t i = 0; i < std::size(fields); ++i)
            le::Store32(at + 4 + 4 * i, static_cast<std::uint32_t>(fields[i]));
        std::memcpy(at + 36, record_.reserved.data(), record_.reserved.size());
    }
    return ItemHeaderSize + HeadRecord::Size;
}

} // namespace wk::qzic
