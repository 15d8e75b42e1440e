// EMF size analysis: reference device, EMF+ logical DPI, the 300 DPI fallback, empty frames.
#include <gtest/gtest.h>

#include "formats/metafile/emf_header.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;
using test::EmfSpec;

// The frame is in hundredths of a millimetre, so 2540 is one inch. 1920 * 25.4 / 508 gives 96 DPI,
// and 5080 x 2540 becomes 192 x 96 pixels, while the picture extents keep the frame's own unit.
TEST(AnalyseEmfSize, UsesTheReferenceDeviceResolution) {
    EmfSpec spec; // 1920 px over 508 mm: 96 DPI
    spec.frame[0] = 0;
    spec.frame[1] = 0;
    spec.frame[2] = 5080; // 2 inches
    spec.frame[3] = 2540;
    const auto size = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(size);
    EXPECT_FALSE(size->hasEmfPlus);
    EXPECT_EQ(size->geometry.unitsPerInch, 96);
    EXPECT_EQ(size->geometry.bounds, (MetafileRect{0, 0, 192, 96}));
    EXPECT_EQ(size->geometry.picture, (MetafilePicture{8, 5080, 2540}));
}

// Zero or negative in either horizontal device value makes the resolution unusable. The analysis
// must still succeed, without dividing by zero or returning a negative resolution.
TEST(AnalyseEmfSize, FallsBackTo300DpiWithoutAUsableReferenceDevice) {
    struct Case {
        std::int32_t pixels, millimetres;
    } const cases[] = {{0, 508}, {1920, 0}, {-1920, 508}, {1920, -508}};
    for (const Case& c : cases) {
        EmfSpec spec;
        spec.devicePixels[0] = c.pixels;
        spec.deviceMillimetres[0] = c.millimetres;
        const auto size = AnalyseEmfSize(test::Emf(spec));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->geometry.unitsPerInch, 300) << c.pixels << " / " << c.millimetres;
        EXPECT_EQ(size->geometry.bounds, (MetafileRect{0, 0, 300, 300})) << "one inch square";
    }
}

// The device and the logical DPI differ on purpose, 120 against 96, so the result shows which one
// was used.
TEST(AnalyseEmfSize, EmfPlusLogicalDpiWinsOverTheDevice) {
    EmfSpec spec;
    spec.devicePixels[0] = 1200; // 1200 px over 254 mm: 120 DPI
    spec.deviceMillimetres[0] = 254;
    spec.emfPlus = true;
    spec.logicalDpi = 96;
    const auto size = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(size);
    EXPECT_TRUE(size->hasEmfPlus);
    EXPECT_EQ(size->geometry.unitsPerInch, 96);
    EXPECT_EQ(size->geometry.bounds, (MetafileRect{0, 0, 96, 96}));

    spec.logicalDpi = 0; // not positive: the device stays
    const auto device = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(device);
    // The flag tells that an EMF+ header was found, not that its DPI was used.
    EXPECT_TRUE(device->hasEmfPlus);
    EXPECT_EQ(device->geometry.unitsPerInch, 120);
    EXPECT_EQ(device->geometry.bounds, (MetafileRect{0, 0, 120, 120}));
}

TEST(AnalyseEmfSize, EmfPlusHeaderMustBeComplete) {
    EmfSpec spec;
    spec.emfPlus = true;
    const Bytes good = test::Emf(spec);
    ASSERT_TRUE(FindEmfPlusHeader(good));
    // Start of the comment record in the fixture; the offsets of the cases count from here.
    const std::size_t at = 108;
    struct Case {
        std::size_t offset;
        std::uint32_t value;
        bool word;
    } const cases[] = {
        {0, 71, false},   {4, 43, false},     {8, 31, false}, {12, 0x2B464D46, false},
        {16, 0x4000, true}, {20, 27, false},  {24, 15, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one damaged field alone has to make the search fail.
        Bytes b = good;
        // A 32-bit write here would also overwrite the two bytes that follow the 16-bit field.
        if (c.word)
            test::Set16(b, at + c.offset, static_cast<std::uint16_t>(c.value));
        else
            test::Set32(b, at + c.offset, c.value);
        EXPECT_FALSE(FindEmfPlusHeader(b)) << c.offset;
        // The EMF itself is still valid, so the analysis succeeds and merely reports no EMF+.
        const auto size = AnalyseEmfSize(b);
        ASSERT_TRUE(size);
        EXPECT_FALSE(size->hasEmfPlus);
    }
    // The comment must end before the block does.
    Bytes cut(good.begin(), good.begin() + at + 44);
    // The block now ends at 108 + 44 = 152, flush with the comment's last byte, and that is
    // already too short.
    EXPECT_FALSE(FindEmfPlusHeader(cut));
}

// The right edge moves to 1000 + 8 = 1008 and the bottom to 508. At 300 DPI these round to 119 and
// 60, one more than the 118 and 59 of the left and top edges.
TEST(AnalyseEmfSize, EmptyFrameBecomesOnePixel) {
    EmfSpec spec;
    spec.frame[0] = spec.frame[2] = 1000;
    spec.frame[1] = spec.frame[3] = 500;
    spec.devicePixels[0] = 0; // 300 DPI: one pixel is (2540 + 150) / 300 = 8 hundredths of a mm
    const auto size = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->geometry.bounds, (MetafileRect{118, 59, 119, 60}));
    EXPECT_EQ(size->geometry.picture, (MetafilePicture{8, 8, 8}));
}

// The width isn't empty but grows by the same 26 as the height, to 2566. Edges are rounded to the
// nearest pixel: 2566 * 96 / 2540 = 96.98 gives 97 and 26 * 96 / 2540 = 0.98 gives 1, where
// truncation would leave the height empty.
TEST(AnalyseEmfSize, OneEmptyDirectionWidensBoth) {
    EmfSpec spec; // 96 DPI: one pixel is (50800 + 960) / 1920 = 26 hundredths of a mm
    spec.frame[2] = 2540;
    spec.frame[3] = 0;
    const auto size = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->geometry.bounds, (MetafileRect{0, 0, 97, 1}));
    EXPECT_EQ(size->geometry.picture, (MetafilePicture{8, 2566, 26}));
}

TEST(AnalyseEmfSize, RefusesNonEmf) {
    Bytes b = test::Emf({});
    // Breaks the signature. Such input gives no result at all, not the 300 DPI fallback.
    b[40] = 0;
    EXPECT_FALSE(AnalyseEmfSize(b));
}

} // namespace
} // namespace wk::qzic
