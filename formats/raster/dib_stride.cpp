#include "formats/raster/dib_stride.h"

namespace wk::qzic {
namespace {

// (width × factor + bias) / divisor × 4 with the wrap-around of 32-bit arithmetic and C division
// (truncation toward zero), without the undefined behaviour of signed overflow.
std::int32_t PaddedRow(std::int32_t width, std::uint32_t factor, std::uint32_t bias, std::int32_t divisor) noexcept {
    const auto wide = static_cast<std::int32_t>(static_cast<std::uint32_t>(width) * factor + bias);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide / divisor) * 4u);
}

} // namespace

std::int32_t DibStride(std::int32_t width, std::int32_t bitCount) noexcept {
    switch (bitCount) {
    case 1:
        return PaddedRow(width, 1, 31, 32);
    case 4:
        return PaddedRow(width, 1, 7, 8);
    case 8:
        return PaddedRow(width, 1, 3, 4);
    case 15:
    case 16:
        return PaddedRow(width, 1, 1, 2);
    case 24:
        return PaddedRow(width, 3, 3, 4);
    case 32:
        return PaddedRow(width, 1, 0, 1);
    default:
        return 0;
    }
}

} // namespace wk::qzic
