/*
 * Works on the magnitudes by moving the divisor's sign to the product, so adding half and
 * truncating rounds away from zero: 7 × 1 / 2 is (7 + 1) / 2 = 4.
 */
#include "base/mul_div.h"

#include <cstdlib>

namespace wk::qzic::raster {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept {
    if (c == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    const std::int64_t quotient = (product >= 0 ? product + half : product - half) / divisor;
    // INT32_MIN counts as not fitting: MulDiv(INT32_MIN, 1, 1) gives -1.
    if (quotient > INT32_MAX || quotient < -INT32_MAX) return -1;
    return static_cast<std::int32_t>(quotient);
}

} // namespace wk::qzic::raster
