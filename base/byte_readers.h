#pragma once
// Little- and big-endian access to bytes that came from a file or a host. Every offset and length
// in such bytes comes from the bytes themselves, so the readers check that each read fits before
// they touch memory; the bare loads and stores are for blocks whose size the caller has checked.
// Nothing that touches the bytes is noexcept: a hardware fault on a host's memory arrives as a
// C++ exception in the DLL (fault_translator.h) and must be able to unwind through these.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wk::qzic {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// True when [offset, offset + count) lies inside a block of `size` bytes, without overflow.
constexpr bool Fits(std::size_t size, std::uint64_t offset, std::uint64_t count) noexcept {
    return offset <= size && count <= size - offset;
}

namespace le {
constexpr std::uint16_t Load16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
constexpr std::uint32_t Load32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(Load16(at)) | static_cast<std::uint32_t>(Load16(at + 2)) << 16;
}
inline void Store16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void Store32(std::uint8_t* at, std::uint32_t value) {
    Store16(at, static_cast<std::uint16_t>(value));
    Store16(at + 2, static_cast<std::uint16_t>(value >> 16));
}
} // namespace le

namespace be {
constexpr std::uint16_t Load16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}
constexpr std::uint32_t Load32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(Load16(at)) << 16 | static_cast<std::uint32_t>(Load16(at + 2));
}
inline void Store16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}
inline void Store32(std::uint8_t* at, std::uint32_t value) {
    Store16(at, static_cast<std::uint16_t>(value >> 16));
    Store16(at + 2, static_cast<std::uint16_t>(value));
}
} // namespace be

// Bounds-checked reads at absolute offsets in one byte order; a read that does not fit gives
// nullopt.
class ByteReader {
public:
    constexpr ByteReader(ByteSpan bytes, bool bigEndian) noexcept : bytes_(bytes), bigEndian_(bigEndian) {}

    constexpr std::size_t size() const noexcept { return bytes_.size(); }
    constexpr bool bigEndian() const noexcept { return bigEndian_; }
    constexpr ByteSpan all() const noexcept { return bytes_; }
    constexpr bool Has(std::uint64_t offset, std::uint64_t count) const noexcept {
        return Fits(bytes_.size(), offset, count);
    }

    constexpr std::optional<std::uint16_t> U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        const std::uint8_t* at = bytes_.data() + offset;
        return bigEndian_ ? be::Load16(at) : le::Load16(at);
    }
    constexpr std::optional<std::int16_t> I16(std::uint64_t offset) const {
        if (auto v = U16(offset)) return static_cast<std::int16_t>(*v);
        return std::nullopt;
    }
    constexpr std::optional<std::uint32_t> U32(std::uint64_t offset) const {
        if (!Has(offset, 4)) return std::nullopt;
        const std::uint8_t* at = bytes_.data() + offset;
        return bigEndian_ ? be::Load32(at) : le::Load32(at);
    }
    constexpr std::optional<std::int32_t> I32(std::uint64_t offset) const {
        if (auto v = U32(offset)) return static_cast<std::int32_t>(*v);
        return std::nullopt;
    }

    // Up to `length` bytes from offset, cut at the end of the data (empty when offset is beyond it).
    constexpr ByteSpan From(std::uint64_t offset, std::uint64_t length) const {
        if (offset >= bytes_.size()) return {};
        return bytes_.subspan(static_cast<std::size_t>(offset),
                              static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes_.size() - offset)));
    }

private:
    ByteSpan bytes_;
    bool bigEndian_;
};

// The reader of the little-endian formats (metafiles, transfer blocks).
class LeBytes : public ByteReader {
public:
    constexpr explicit LeBytes(ByteSpan bytes) noexcept : ByteReader(bytes, false) {}
};

// A reader over bytes it may also write back, in the same order; writes that do not fit do nothing.
class WritableBytes : public ByteReader {
public:
    WritableBytes(MutableByteSpan bytes, bool bigEndian) noexcept : ByteReader(bytes, bigEndian), bytes_(bytes) {}

    bool Store16(std::uint64_t offset, std::uint16_t value) {
        if (!Has(offset, 2)) return false;
        if (bigEndian()) be::Store16(bytes_.data() + offset, value);
        else le::Store16(bytes_.data() + offset, value);
        return true;
    }
    bool Store32(std::uint64_t offset, std::uint32_t value) {
        if (!Has(offset, 4)) return false;
        if (bigEndian()) be::Store32(bytes_.data() + offset, value);
        else le::Store32(bytes_.data() + offset, value);
        return true;
    }

private:
    MutableByteSpan bytes_;
};

} // namespace wk::qzic
