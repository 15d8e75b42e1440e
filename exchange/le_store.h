#pragma once
// Little-endian loads and stores for the exchange formats. Callers check the bounds first: every
// load here is reached only after the span it reads from has been measured.
#include <cstddef>
#include <cstdint>
#include <span>

namespace wk::qzic {

using ByteSpan = std::span<const std::uint8_t>;

namespace le {

inline std::uint16_t Load16(const std::uint8_t* at) noexcept {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline std::uint32_t Load32(const std::uint8_t* at) noexcept {
    return static_cast<std::uint32_t>(Load16(at)) | static_cast<std::uint32_t>(Load16(at + 2)) << 16;
}
inline void Store16(std::uint8_t* at, std::uint16_t value) noexcept {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void Store32(std::uint8_t* at, std::uint32_t value) noexcept {
    Store16(at, static_cast<std::uint16_t>(value));
    Store16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace le
} // namespace wk::qzic
