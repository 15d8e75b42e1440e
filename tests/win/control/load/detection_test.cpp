// Format detection: which signature wins when several match, the format a number names, and a
// TIFF signature that goes to the own decoder when the imaging component is missing.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "image/format_detect.h"
#include "image/image_content.h"
#include "image/load_pipeline.h"
#include "image/wic_session.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/control_fixture.h"
#include "image/image_fields.h"

namespace wk::qzic::test {
namespace {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

TEST(Detection, SignaturesWinInOrder) {
    struct Case { std::vector<std::uint8_t> bytes; std::uint32_t format; };
    const Case cases[] = {
        {{'G', 'I', 'F', '8', '9'}, 6},
        {{'G', 'I', 'F', '8'}, 0}, // too short for GIF
        {{0xFF, 0xD8, 0xFF, 0xE0}, 5},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 4},
        {{'B', 'M', 0}, 1},
        {{'I', 'I', '*', 0, 8, 0, 0, 0, 0}, 2},
        {{'M', 'M', 0, '*', 0, 0, 0, 8, 0}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectFormat(c.bytes).format, c.format);
    EXPECT_EQ(DetectFormat(RecordedEmf()).format, 7u);
    EXPECT_EQ(DetectFormat(RecordedWmf()).format, 3u);
    EXPECT_EQ(DetectFormat(PlaceableWmf(RecordedWmf(), 10, 10, 96)).format, 3u);
    auto badChecksum = PlaceableWmf(RecordedWmf(), 10, 10, 96);
    badChecksum[20] ^= 1;
    EXPECT_NE(DetectFormat(badChecksum).format, 3u);
}

TEST(Detection, MatchesFormatByNumber) {
    const auto png = ReadCorpus(L"picture.png");
    EXPECT_TRUE(MatchesFormat(4, png));
    EXPECT_FALSE(MatchesFormat(2, png));
    EXPECT_TRUE(MatchesFormat(0xFFFFFFFF, png));
    EXPECT_FALSE(MatchesFormat(9, png));
}

HRESULT NoFactory(IWICImagingFactory** factory) {
    *factory = nullptr;
    return REGDB_E_CLASSNOTREG;
}

class WithoutImaging : public ControlTest {
protected:
    void SetUp() override { SetFactoryCreator(NoFactory); }
    void TearDown() override {
        SetFactoryCreator(nullptr);
        ControlTest::TearDown();
    }
};

// Bytes that start "II*" but that the imaging component does not take are still TIFF, and the
// control's own decoder reads them.
TEST_F(WithoutImaging, TiffSignatureFallsToTheOwnDecoder) {
    const auto tiff = ReadCorpus(L"picture.tif");
    EXPECT_EQ(DetectFormat(tiff).format, 2u);
    HWND window = CreateControl();
    ImageControl& control = ObjectOf(window);
    DecodeFromMemory(control.image, PictureWindow{}, tiff);
    EXPECT_EQ(Fields(control.image).imageKey, FormatKey::BuiltIn(2));
    EXPECT_TRUE(Fields(control.image).flags & image_state::OwnTiffDecoded);
    EXPECT_EQ(Fields(control.image).raster.width, 6);
    EXPECT_EQ(Fields(control.image).raster.height, 4);
    EXPECT_EQ(Fields(control.image).raster.resolution, 150u);
    EXPECT_EQ(Fields(control.image).raster.pixelFormatIndex, 15);
    EXPECT_NE(Fields(control.image).raster.encoded.data(), tiff.data());
}

} // namespace
} // namespace wk::qzic::test
