#pragma once
// The self-describing data items carried by transfer blocks and "IC Format" blocks. Each item is
// a 12-byte header {kind, payload size, tag} followed directly by its payload; integers are
// little-endian and items are neither padded nor aligned. Strings hold UTF-16 code units (one
// per wchar_t, also where wchar_t is wider).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_readers.h"

namespace wk::qzic {

namespace item_kind {
inline constexpr std::int32_t End = 0;
inline constexpr std::int32_t FileName = 1;
inline constexpr std::int32_t FileExtension = 3;
inline constexpr std::int32_t DataTransfer = 5;
inline constexpr std::int32_t Head = 6;
} // namespace item_kind

inline constexpr std::uint32_t GroupTag = 0x4E9A5502;
inline constexpr std::size_t ItemHeaderSize = 12;

struct ItemHeader {
    std::uint32_t kind = 0;
    std::uint32_t size = 0;
    std::uint32_t tag = 0;
};

// Writes the header at `target` unless it is null; returns 12 either way.
std::size_t WriteItemHeader(std::uint8_t* target, const ItemHeader& header) noexcept;
ItemHeader ReadItemHeader(const std::uint8_t* at) noexcept;

class ICDataItem {
public:
    virtual ~ICDataItem() = default;
    ICDataItem(const ICDataItem&) = delete;
    ICDataItem& operator=(const ICDataItem&) = delete;

    // Writes the item, header included, at `target` and returns the bytes written. A null target
    // writes nothing and returns the same count, so callers measure first and then write.
    virtual std::size_t Serialize(std::uint8_t* target) const = 0;
    // Fills the item's own fields from the payload it was built over.
    virtual void Parse() = 0;

    std::int32_t kind() const noexcept { return kind_; }
    // The payload a parsed item was built over; it points into the parsed buffer, which must
    // outlive any later Parse(). Null for an item that was built rather than parsed.
    const std::uint8_t* payload() const noexcept { return payload_.data(); }
    std::uint32_t payloadSize() const noexcept { return static_cast<std::uint32_t>(payload_.size()); }
    const std::uint8_t* payloadEnd() const noexcept {
        return payload_.data() ? payload_.data() + payload_.size() : nullptr;
    }

protected:
    explicit ICDataItem(std::int32_t kind) noexcept : kind_(kind) {}
    ICDataItem(std::int32_t kind, ByteSpan payload) noexcept : kind_(kind), payload_(payload) {}
    ByteSpan payloadBytes() const noexcept { return payload_; }

private:
    std::int32_t kind_;
    ByteSpan payload_;
};

using ItemList = std::vector<std::shared_ptr<ICDataItem>>;

class StringDataItem : public ICDataItem {
public:
    // Takes the payload minus its final NUL unit: size / 2 - 1 units, none for under 2 bytes.
    void Parse() final;
    const std::wstring& text() const noexcept { return text_; }

protected:
    StringDataItem(std::wstring text, std::int32_t kind);
    StringDataItem(ByteSpan payload, std::int32_t kind);
    // Header {kind, 2 x (length + 1), 0}, then the text and one NUL unit.
    std::size_t SerializeText(std::uint8_t* target) const noexcept;

private:
    std::wstring text_;
};

class FileNameDataItem final : public StringDataItem {
public:
    explicit FileNameDataItem(std::wstring name) : StringDataItem(std::move(name), item_kind::FileName) {}
    explicit FileNameDataItem(ByteSpan payload) : StringDataItem(payload, item_kind::FileName) {}
    std::size_t Serialize(std::uint8_t* target) const override { return SerializeText(target); }
};

// The extension without its dot.
class FileExtensionDataItem final : public StringDataItem {
public:
    explicit FileExtensionDataItem(std::wstring extension)
        : StringDataItem(std::move(extension), item_kind::FileExtension) {}
    explicit FileExtensionDataItem(ByteSpan payload) : StringDataItem(payload, item_kind::FileExtension) {}
    std::size_t Serialize(std::uint8_t* target) const override { return SerializeText(target); }
};

// Payload of a head item: the picture geometry.
struct HeadRecord {
    static constexpr std::size_t Size = 48;
    std::uint32_t recordSize = 0; // applied by readers only when it equals the payload size
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // bounds in metafile units
    std::int32_t unitsPerInch = 0;
    std::int32_t mapMode = 0; // of the metafile picture, with its extents in 0.01 mm
    std::int32_t xExt = 0;
    std::int32_t yExt = 0;
    std::array<std::uint8_t, 12> reserved{};
};

class DTHeadDataItem final : public ICDataItem {
public:
    // From the picture's geometry, the record exactly as given.
    explicit DTHeadDataItem(const HeadRecord& geometry) noexcept;
    // Over a payload; parses at once.
    explicit DTHeadDataItem(ByteSpan payload) noexcept;

    // Always 60 bytes: the header {6, 48, 0} and the record as held.
    std::size_t Serialize(std::uint8_t* target) const override;
    // Copies the record only when the payload's first u32 is not 0, equals the payload size and
    // the payload holds a whole record; otherwise the record stays zero.
    void Parse() override;
    const HeadRecord& record() const noexcept { return record_; }

private:
    HeadRecord record_{};
};

// A group: a nested item list. Nesting has no depth limit, so parsing, writing and releasing
// groups all walk the tree with explicit stacks rather than by recursion.
class DataTransferDataItem final : public ICDataItem {
public:
    DataTransferDataItem() noexcept : ICDataItem(item_kind::DataTransfer) {}
    explicit DataTransferDataItem(ItemList items) noexcept
        : ICDataItem(item_kind::DataTransfer), items_(std::move(items)) {}
    // Over a payload; the list stays empty until Parse().
    explicit DataTransferDataItem(ByteSpan payload) noexcept : ICDataItem(item_kind::DataTransfer, payload) {}
    ~DataTransferDataItem() override;

    // Nothing (0 bytes) for an empty list; otherwise the header {5, total - 12, GroupTag} and
    // every child in list order.
    std::size_t Serialize(std::uint8_t* target) const override;
    // Parses the payload as an item list into the group's list.
    void Parse() override;

    const ItemList& items() const noexcept { return items_; }
    ItemList& items() noexcept { return items_; }

private:
    ItemList items_;
};

// Replaces the content of `list` with the items found in `data` (see item_list.cpp for the rules).
// A null `data` leaves the list empty.
void ParseItemList(ItemList& list, ByteSpan data);

// The data-transfer group of a save: head, file name, extension (the codec's first extension;
// its dot is dropped).
std::shared_ptr<DataTransferDataItem> BuildTransferGroup(const HeadRecord& head, std::wstring fileName,
                                                        std::wstring_view firstExtension);

// An extension as the items and blocks carry it: without a leading dot.
std::wstring_view WithoutDot(std::wstring_view extension) noexcept;

// UTF-16 text helpers for items: the text up to its first NUL unit.
std::wstring TextUpToNul(const std::wstring& text);

} // namespace wk::qzic
