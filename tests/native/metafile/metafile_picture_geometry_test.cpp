// Bounds and units per inch of a WMF known only by its METAFILEPICT.
#include <gtest/gtest.h>

#include "formats/metafile/metafile_picture_geometry.h"

namespace wk::qzic {
namespace {

TEST(GeometryOfMetafilePicture, MappingModes) {
    // Differs from each fixed resolution in the table, so a result of 120 can have come only from
    // this argument.
    constexpr std::int32_t r = 120;
    struct Case {
        // For modes 7 and 8 the signs of the extents matter: both positive are a real size, both
        // negative just a ratio, and a zero or mixed signs give no usable ratio. The last two fall
        // back to 2 * 120 = 240 units.
        MetafilePicture picture;
        // The picture is handed back with its extents unchanged, even when the bounds were
        // replaced; an unknown mode becomes 8.
        MetafileGeometry expected;
    } const cases[] = {
        {{1, 300, 200}, {{0, 0, 300, 200}, r, {1, 300, 200}}},
        {{2, 300, 200}, {{0, 0, 300, 200}, 254, {2, 300, 200}}},
        {{3, 300, 200}, {{0, 0, 300, 200}, 2540, {3, 300, 200}}},
        {{4, 300, 200}, {{0, 0, 300, 200}, 100, {4, 300, 200}}},
        {{5, 300, 200}, {{0, 0, 300, 200}, 1000, {5, 300, 200}}},
        {{6, 300, 200}, {{0, 0, 300, 200}, 1440, {6, 300, 200}}},
        {{8, 300, 200}, {{0, 0, 300, 200}, 2540, {8, 300, 200}}},
        {{7, 300, 200}, {{0, 0, 300, 200}, 2540, {7, 300, 200}}},
        {{8, -4, -3}, {{0, 0, 320, 240}, r, {8, -4, -3}}},  // MulDiv(240, -4, -3): the aspect kept
        {{8, 0, 200}, {{0, 0, 240, 240}, r, {8, 0, 200}}},  // two inches square
        {{7, -4, 3}, {{0, 0, 240, 240}, r, {7, -4, 3}}},
        {{9, 300, 200}, {{0, 0, 300, 200}, r, {8, 300, 200}}}, // unknown: anisotropic
        {{0, 300, 200}, {{0, 0, 300, 200}, r, {8, 300, 200}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryOfMetafilePicture(c.picture, r), c.expected) << c.picture.mappingMode << " " << c.picture.xExt;
}

} // namespace
} // namespace wk::qzic
