#pragma once
#include <cstdint>

namespace wk::qzic {

// Bytes per row of a DIB of the given width and bit count (rows padded to 4 bytes); 0 for a bit
// count that has no packed layout here. Computed in 32-bit signed arithmetic, as GDI does.
std::int32_t DibStride(std::int32_t width, std::int32_t bitCount) noexcept;

} // namespace wk::qzic
