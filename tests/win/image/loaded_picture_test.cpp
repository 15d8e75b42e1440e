// Pictures loaded through message 1626 and measured through message 1129: the frame properties
// as the loading pipeline records them.
#include "tests/win/image/wic_corpus.h"
#include "image/image_fields.h"

#include "image/format_key.h"

namespace wk::qzic::test {
namespace {

using LoadedPicture = PictureTest;

TEST_F(LoadedPicture, NaturalSizeFollowsTheStoredResolution) {
    control().dpiOverride = 96;
    struct Case {
        const char* name;
        std::uint32_t format, resolution;
        LRESULT size; // 4 × 2 pixels at the resolution, shown at 96 DPI
    } cases[] = {
        {"res_300x72.tif", FormatTiff, 300, 1 | 1 << 16},
        {"res_300x72.png", FormatPng, 72, 5 | 3 << 16},
        {"res_20000.png", FormatPng, 96, 4 | 2 << 16},
    };
    for (const Case& c : cases) {
        const auto bytes = CorpusFile(c.name);
        ASSERT_EQ(LoadBytes(window, bytes), 1) << c.name;
        EXPECT_EQ(Fields(control().image).imageKey.format, c.format) << c.name;
        EXPECT_EQ(raster().resolution, c.resolution) << c.name;
        EXPECT_EQ(::SendMessageW(window, ICM_GETSIZE, 0, 0), c.size) << c.name;
    }
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

TEST_F(LoadedPicture, MultiFrameGifKeepsItsFrameCount) {
    const auto bytes = CorpusFile("three_frames.gif");
    ASSERT_EQ(LoadBytes(window, bytes), 1);
    EXPECT_EQ(raster().frameCount, 3u);
    EXPECT_EQ(::SendMessageW(window, ICM_GETSIZE, 0, 0), 6 | 4 << 16);
}

} // namespace
} // namespace wk::qzic::test
