// Pictures loaded through message 1626 and measured through message 1129: the frame properties
// as the loading pipeline records them.
#include "tests/win/wic/corpus.h"

#include "image/decoded_budget.h"
#include "image/format_key.h"
#include "win/raster/dib.h"
#include "win/resources/allocation_seam.h"

#include <algorithm>
#include <cstring>

namespace wk::qzic::test {
namespace {

using LoadedPicture = PictureTest;

LRESULT LoadBytes(HWND window, const std::vector<std::uint8_t>& bytes) {
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    request.data = reinterpret_cast<std::uintptr_t>(bytes.data());
    request.length = static_cast<DWORD>(bytes.size());
    return ::SendMessageW(window, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request));
}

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
        EXPECT_EQ(control().image.imageKey.format, c.format) << c.name;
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

// All rows of a 24-bit DIB section's pixels.
std::vector<std::uint8_t> RowsOf(HBITMAP bitmap) {
    const RasterView view = PixelsOf(bitmap);
    std::vector<std::uint8_t> rows;
    for (std::int32_t y = 0; view.Usable() && y < view.height; ++y)
        rows.insert(rows.end(), view.Row(y), view.Row(y) + static_cast<std::size_t>(view.width) * 3);
    return rows;
}

// The load reads the frame's pixels while the frame is open: the first paint shows them without
// decoding again, and they are what a decode from the encoded bytes gives.
TEST_F(LoadedPicture, TheLoadsFrameIsTheDecodedBitmap) {
    for (const char* name : {"rgb.png", "rgba_half.png", "palette_trns_bkgd.png", "rgb48.png", "cmyk_plain.jpg",
                             "three_frames.gif"}) {
        SCOPED_TRACE(name);
        const auto bytes = CorpusFile(name);
        ASSERT_EQ(LoadBytes(window, bytes), 1);
        ASSERT_TRUE(raster().decoded);
        const std::uint64_t before = DecodedBudgetNow().decodes;
        std::vector<std::uint8_t> loaded;
        {
            const DecodedBitmapUse use(control().image, DecodedKeep::Cached);
            loaded = RowsOf(use.get());
        }
        ::UpdateWindow(window);
        ::SendMessageW(window, WM_PAINT, 0, 0);
        EXPECT_EQ(DecodedBudgetNow().decodes, before);
        raster().decoded.reset();
        const DecodedBitmapUse decoded(control().image, DecodedKeep::Cached);
        EXPECT_EQ(DecodedBudgetNow().decodes, before + 1);
        ASSERT_FALSE(loaded.empty());
        EXPECT_TRUE(loaded == RowsOf(decoded.get()));
    }
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

// A frame whose pixels cannot be taken at load (here: no memory for the bitmap) leaves the
// picture loaded and measured; the first paint decodes it as it decodes a dropped bitmap.
TEST_F(LoadedPicture, ABitmapRefusedAtLoadIsLeftToTheFirstPaint) {
    const auto bytes = CorpusFile("rgb.png");
    bool refused = false;
    for (long n = 1; n < 20 && !refused; ++n) {
        allocation_test::Arm(n);
        const LRESULT loaded = LoadBytes(window, bytes);
        const DWORD code = ::GetICErrorCode();
        const bool reached = allocation_test::Seen() >= n;
        allocation_test::Arm(0);
        if (!reached) break;
        if (allocation_test::Refused() != Allocation::Bitmap) continue;
        refused = true;
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(code, 0u);
        EXPECT_FALSE(raster().decoded);
        EXPECT_EQ(raster().width, 4);
        EXPECT_EQ(raster().height, 2);
        const std::uint64_t before = DecodedBudgetNow().decodes;
        EXPECT_EQ(Pixel(3, 1), (Bgr{3, 2, 1}));
        EXPECT_EQ(DecodedBudgetNow().decodes, before + 1);
    }
    EXPECT_TRUE(refused) << "the load asked for no bitmap";
}

} // namespace
} // namespace wk::qzic::test
