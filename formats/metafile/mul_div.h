#pragma once
// The system's multiply-divide: a 64-bit product divided with rounding half away from zero;
// -1 for a zero divisor or a result outside the 32-bit range, as the Windows MulDiv answers.
#include <cstdint>

namespace wk::qzic {

constexpr std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) noexcept {
    if (denominator == 0) return -1;
    std::int64_t a = number;
    std::int64_t d = denominator;
    if (d < 0) {
        a = -a;
        d = -d;
    }
    const std::int64_t product = a * numerator;
    const std::int64_t result = product >= 0 ? (product + d / 2) / d : (product - d / 2) / d;
    if (result > 2147483647 || result < -2147483647) return -1;
    return static_cast<std::int32_t>(result);
}

} // namespace wk::qzic
