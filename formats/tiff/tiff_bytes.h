#pragma once
// Bounds-checked access to the caller's TIFF bytes in the file's byte order. Every read names
// an absolute offset and fails (returns false / nullopt) when any byte of it lies outside.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wk::qzic::tiff {

class TiffBytes {
public:
    TiffBytes(std::span<std::uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    std::uint64_t size() const { return data_.size(); }
    bool bigEndian() const { return bigEndian_; }
    std::span<const std::uint8_t> all() const { return data_; }

    bool Contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }

    std::optional<std::uint16_t> U16(std::uint64_t offset) const {
        if (!Contains(offset, 2)) return std::nullopt;
        return Order16(data_[offset], data_[offset + 1]);
    }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const {
        if (!Contains(offset, 4)) return std::nullopt;
        return Order32(&data_[offset]);
    }

    // Bytes from offset to the end of the data (empty when offset is beyond it).
    std::span<const std::uint8_t> From(std::uint64_t offset, std::uint64_t length) const {
        if (offset >= data_.size()) return {};
        return std::span<const std::uint8_t>(data_).subspan(offset, std::min<std::uint64_t>(length, data_.size() - offset));
    }

    std::uint16_t Order16(std::uint8_t a, std::uint8_t b) const {
        return bigEndian_ ? static_cast<std::uint16_t>(a << 8 | b) : static_cast<std::uint16_t>(b << 8 | a);
    }
    std::uint32_t Order32(const std::uint8_t* p) const {
        const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
        return bigEndian_ ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
    }

    // Rewrites the 12-byte IFD entry at entryOffset as type LONG, count kept, with value, provided
    // the entry still carries the expected tag. The only writes the decoder makes into the file.
    void PatchEntryAsLong(std::uint64_t entryOffset, std::uint16_t expectedTag, std::uint32_t value) {
        if (entryOffset == 0 || !Contains(entryOffset, 12)) return;
        if (U16(entryOffset) != expectedTag) return;
        Store16(entryOffset + 2, 4);
        Store32(entryOffset + 8, value);
    }

private:
    void Store16(std::uint64_t offset, std::uint16_t v) {
        std::uint8_t* p = &data_[offset];
        if (bigEndian_) { p[0] = static_cast<std::uint8_t>(v >> 8); p[1] = static_cast<std::uint8_t>(v); }
        else { p[0] = static_cast<std::uint8_t>(v); p[1] = static_cast<std::uint8_t>(v >> 8); }
    }
    void Store32(std::uint64_t offset, std::uint32_t v) {
        std::uint8_t* p = &data_[offset];
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian_ ? 24 - 8 * i : 8 * i;
            p[i] = static_cast<std::uint8_t>(v >> shift);
        }
    }

    std::span<std::uint8_t> data_;
    bool bigEndian_;
};

} // namespace wk::qzic::tiff
