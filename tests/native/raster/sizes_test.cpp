// Row strides, the rounding multiply-divide and the reduction to an output resolution.
#include <gtest/gtest.h>

#include <climits>

#include "formats/raster/dib_stride.h"
#include "base/mul_div.h"
#include "formats/raster/resolution.h"

namespace wk::qzic {
namespace {

TEST(DibStride, PadsEveryBitCountToWholeDoubleWords) {
    struct Case {
        std::int32_t width, bits, stride;
    };
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, so 128 bits or 16 bytes. Bit
    // counts of 0, 2 and 48 are expected to give 0. The negative 24-bit rows fit a count in bytes,
    // (-15 + 3) / 4 × 4 = -12, whereas a count in bits would give (-120 + 31) / 32 × 4 = -8.
    const Case cases[] = {
        {1, 1, 4},
        {32, 1, 4},
        {33, 1, 8},
        {1, 4, 4},
        {8, 4, 4},
        {9, 4, 8},
        {3, 8, 4},
        {4, 8, 4},
        {5, 8, 8},
        {3, 15, 8},
        {2, 16, 4},
        {3, 16, 8},
        {1, 24, 4},
        {2, 24, 8},
        {4, 24, 12},
        {5, 24, 16},
        {3, 32, 12},
        {0, 24, 0},
        {3, 2, 0},
        {3, 0, 0},
        {3, 48, 0},
        // signed arithmetic: C division truncates toward zero
        {-1, 24, 0},
        {-5, 24, -12},
        {-40, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << " @" << c.bits;
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsAsMinusOne) {
    struct Case {
        std::int32_t a, b, c, result;
    };
    // The product needs 64 bits: 65536 × 65536 is already 2^32. A zero divisor or a quotient that
    // does not fit gives -1, and so does INT_MIN, although 32 bits could hold it. A caller cannot
    // tell failure from a true quotient of -1.
    const Case cases[] = {
        {10, 3, 4, 8},
        {10, 3, -4, -8},
        {-10, 3, 4, -8},
        {-10, -3, 4, 8},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {1, 96, 300, 0},
        {2, 96, 300, 1},
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, -1},
        {-INT_MAX, 1, 1, -INT_MAX},
        {65536, 65536, 65536, 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(raster::MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ReduceToResolution, ScalesDownOnlyWhenBothDimensionsSurvive) {
    struct Case {
        PixelSize size;
        std::int32_t current, requested;
        PixelSize expectedSize;
        std::int32_t expectedResolution;
    };
    // Sides scale by requested / current with rounding: 2 × 96 / 300 = 0.64 becomes 1, but 1 × 96
    // / 300 = 0.32 becomes 0, and then both sides and the resolution stay as they were.
    const Case cases[] = {
        {{1, 1}, 300, 96, {1, 1}, 300}, // both would be 0
        {{1000, 500}, 300, 150, {500, 250}, 150},
        {{1000, 2}, 300, 96, {320, 1}, 96},   // 0.64 rounds to 1
        {{1000, 1}, 300, 96, {1000, 1}, 300}, // the height would vanish
        {{640, 480}, 96, 96, {640, 480}, 96}, // not lower
        {{640, 480}, 96, 300, {640, 480}, 96},
        {{640, 480}, 96, 0, {640, 480}, 96},
        {{0, -3}, 300, 96, {1, 1}, 300}, // kept, but at least 1
        {{0, 5}, 96, 300, {1, 5}, 96},
    };
    for (const Case& c : cases) {
        // The function changes the size in place and returns the resolution that now holds, so it
        // works on a copy and must run before the size is compared.
        PixelSize size = c.size;
        EXPECT_EQ(ReduceToResolution(size, c.current, c.requested), c.expectedResolution);
        EXPECT_EQ(size, c.expectedSize) << c.size.width << "x" << c.size.height << " " << c.current << "->"
                                        << c.requested;
    }
}

} // namespace
} // namespace wk::qzic
