// The decoded bitmap is a cache: every reader gets it through DecodedBitmapUse, which rebuilds it
// from the encoded bytes with the same pixels, and a use that had to build it for one drawing
// leaves nothing behind. The budget has room here: what it drops is decoded_budget_test's.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "control/paint_image.h"
#include "image/content_metafile.h"
#include "image/decoded_bitmap.h"

namespace wk::qzic::test {
namespace {

COLORREF Stripes(int x, int y) { return RGB(x * 5, y * 9, (x + y) % 2 ? 250 : 20); }

class DecodedBitmapTest : public PaintTest {
protected:
    const BudgetScope roomy{std::uint64_t{1} << 40};
    // The decoded pixels, read through a use.
    std::vector<COLORREF> DecodedPixels(DecodedKeep keep) {
        const DecodedBitmapUse decoded(control().image, keep);
        std::vector<COLORREF> pixels;
        const Canvas canvas(Fields(control().image).raster.width, Fields(control().image).raster.height);
        BlitBitmap(canvas.dc(), decoded.get(), 0, 0, canvas.width(), canvas.height());
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) pixels.push_back(canvas.At(x, y));
        return pixels;
    }
    std::vector<COLORREF> Expected(int width, int height) {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(Stripes(x, y));
        return pixels;
    }
};

TEST_F(DecodedBitmapTest, AUseRebuildsADroppedBitmapWithTheSamePixels) {
    GiveRaster(control(), 37, 11, 96, Stripes);
    const std::vector<COLORREF> adopted = DecodedPixels(DecodedKeep::Cached);
    EXPECT_EQ(adopted, Expected(37, 11));
    Fields(control().image).raster.decoded.reset();
    EXPECT_EQ(DecodedPixels(DecodedKeep::Cached), adopted);
    EXPECT_TRUE(Fields(control().image).raster.decoded);
}

// One drawing, save or copy does not leave a bitmap behind that it had to build, and does not
// take away one that painting keeps.
TEST_F(DecodedBitmapTest, AUseForOneDrawingDropsOnlyWhatItBuilt) {
    GiveRaster(control(), 8, 6, 96, Stripes);
    EXPECT_EQ(DecodedPixels(DecodedKeep::ThisUse), Expected(8, 6));
    EXPECT_TRUE(Fields(control().image).raster.decoded);
    Fields(control().image).raster.decoded.reset();
    EXPECT_EQ(DecodedPixels(DecodedKeep::ThisUse), Expected(8, 6));
    EXPECT_FALSE(Fields(control().image).raster.decoded);
}

// Messages 1224 and 2033 and the metafile recording all find the pixels again.
TEST_F(DecodedBitmapTest, EveryReaderBuildsTheBitmapItNeeds) {
    GiveRaster(control(), 20, 10, 96, Stripes);
    Fields(control().image).raster.decoded.reset();
    Canvas host(20, 10);
    RECT rect{0, 0, 20, 10};
    EXPECT_EQ(::SendMessageW(window, ICM_DRAWZOOMED, reinterpret_cast<WPARAM>(host.dc()),
                             reinterpret_cast<LPARAM>(&rect)), 1);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    Canvas frame(20, 10);
    ::SendMessageW(window, ICM_DRAWFRAME, reinterpret_cast<WPARAM>(frame.dc()), reinterpret_cast<LPARAM>(&rect));
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    for (const Canvas* canvas : {&host, &frame})
        for (const POINT p : {POINT{0, 0}, POINT{19, 9}, POINT{7, 4}}) EXPECT_EQ(canvas->At(p.x, p.y), Stripes(p.x, p.y));
    EXPECT_TRUE(RecordRasterAsMetafile(control().image, MetafileKindEmf).emf);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
}

// A raster picture with a metafile recorded beside it is drawn from the metafile; that keeps the
// raster's size, so that once the metafile is trimmed away it decodes and lays out as before.
TEST_F(DecodedBitmapTest, DrawingTheRecordedMetafileKeepsTheRasterSize) {
    GiveRaster(control(), 30, 20, 96, Stripes);
    VectorPart& vector = Fields(control().image).vector;
    vector.wmf = RecordRasterAsMetafile(control().image, MetafileKindWmf).wmf;
    vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    vector.bounds = {0, 0, 30, 20};
    vector.unitsPerInch = 96;
    Canvas first(100, 200);
    PrintClient(first);
    EXPECT_EQ(Fields(control().image).raster.width, 30);
    EXPECT_EQ(Fields(control().image).raster.height, 20);
    EXPECT_EQ(Fields(control().image).raster.resolution, 96u);
    ::SendMessageW(window, WM_MOVE, 0, 0); // hidden: trims the metafile and the decoded bitmap
    ASSERT_FALSE(control().image.HasVectorData());
    Canvas second(100, 200);
    PrintClient(second);
    EXPECT_TRUE(parent.notices().empty());
    for (const POINT p : {POINT{0, 0}, POINT{29, 19}, POINT{11, 3}}) EXPECT_EQ(second.At(p.x, p.y), Stripes(p.x, p.y));
    EXPECT_EQ(second.At(30, 0), WindowColour());
}

} // namespace
} // namespace wk::qzic::test
