#pragma once
// Bounds-checked little-endian reads over a read-only byte span. Every offset and length in a
// metafile comes from the file itself, so each read checks that it fits before it touches memory.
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

class LeBytes {
public:
    constexpr explicit LeBytes(ByteSpan bytes) noexcept : bytes_(bytes) {}

    constexpr std::size_t size() const noexcept { return bytes_.size(); }
    constexpr bool Has(std::uint64_t offset, std::uint64_t count) const noexcept {
        return Fits(bytes_.size(), offset, count);
    }

    constexpr std::optional<std::uint16_t> U16(std::uint64_t offset) const noexcept {
        if (!Has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    constexpr std::optional<std::int16_t> I16(std::uint64_t offset) const noexcept {
        if (auto v = U16(offset)) return static_cast<std::int16_t>(*v);
        return std::nullopt;
    }
    constexpr std::optional<std::uint32_t> U32(std::uint64_t offset) const noexcept {
        if (!Has(offset, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(bytes_[offset]) | static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
    }
    constexpr std::optional<std::int32_t> I32(std::uint64_t offset) const noexcept {
        if (auto v = U32(offset)) return static_cast<std::int32_t>(*v);
        return std::nullopt;
    }

private:
    ByteSpan bytes_;
};

// Little-endian stores into a block whose size the caller has already checked.
inline void StoreU16(std::uint8_t* at, std::uint16_t value) noexcept {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void StoreU32(std::uint8_t* at, std::uint32_t value) noexcept {
    StoreU16(at, static_cast<std::uint16_t>(value));
    StoreU16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace wk::qzic
