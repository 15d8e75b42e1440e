#pragma once
#include <cstdint>

namespace wk::qzic::raster {

// a × b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0 or the
// result does not fit (the behaviour of the Windows MulDiv, which sizes throughout follow).
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept;

} // namespace wk::qzic::raster
