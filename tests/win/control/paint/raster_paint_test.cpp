// Raster pictures in the window: the decoded and display bitmap caches, decoding failures, and
// the trim of hidden controls.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "control/paint_image.h"
#include "win/raster/dib.h"
#include "image/decoded_bitmap.h"
#include "image/format_key.h"

namespace wk::qzic::test {
namespace {

COLORREF Checker(int x, int y) { return ((x / 3 + y / 3) % 2) ? RGB(200, 30, 90) : RGB(10, 220, 140); }

class RasterPaintTest : public PaintTest {};

TEST_F(RasterPaintTest, TwoPaintsAtAnUnchangedSizeResampleOnce) {
    GiveRaster(control(), 50, 25, 48, Checker); // 48 dpi: shown at twice its pixel size
    const std::uint64_t before = DisplayResampleCount();
    ShowAndPaint();
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
    ASSERT_TRUE(Fields(control().image).raster.display);
    EXPECT_EQ(Fields(control().image).raster.displayWidth, 100);
    EXPECT_EQ(Fields(control().image).raster.displayHeight, 50);
    const HGDIOBJ display = Fields(control().image).raster.display.get();

    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
    EXPECT_EQ(Fields(control().image).raster.display.get(), display);

    control().zoom = 150;
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
    EXPECT_EQ(DisplayResampleCount() - before, 2u);
    EXPECT_EQ(Fields(control().image).raster.displayWidth, 150);
    EXPECT_TRUE(Fields(control().image).raster.decoded);
}

// WM_PAINT measures with the window's DPI (here the host's override); a DC handed over for
// printing is measured with its own.
TEST_F(RasterPaintTest, WindowPaintsUseTheWindowDpiPrintsTheDeviceDpi) {
    GiveRaster(control(), 50, 25, 96, Checker);
    ::SendMessageW(window, ICM_SETDPIOVERRIDE, 192, 0);
    ShowAndPaint();
    EXPECT_EQ(Fields(control().image).raster.displayWidth, 100);
    EXPECT_EQ(Fields(control().image).raster.displayHeight, 50);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_FALSE(Fields(control().image).raster.display); // 50 × 25 at the memory DC's 96 dpi: no scaling
    EXPECT_EQ(canvas.At(49, 24), Checker(49, 24));
    EXPECT_EQ(canvas.At(50, 24), WindowColour());
}

TEST_F(RasterPaintTest, AtItsOwnSizeThePictureIsBlittedWithoutADisplayBitmap) {
    GiveRaster(control(), 30, 20, 96, Checker);
    const std::uint64_t before = DisplayResampleCount();
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(DisplayResampleCount(), before);
    EXPECT_FALSE(Fields(control().image).raster.display);
    for (const POINT p : {POINT{0, 0}, POINT{29, 19}, POINT{13, 7}}) EXPECT_EQ(canvas.At(p.x, p.y), Checker(p.x, p.y));
    EXPECT_EQ(canvas.At(30, 0), WindowColour());
    EXPECT_EQ(canvas.At(0, 20), WindowColour());
}

// WM_MOVE trims the caches of a control that cannot be seen.
TEST_F(RasterPaintTest, HiddenControlDropsItsDecodedBitmapVisibleOneKeepsIt) {
    GiveRaster(control(), 50, 25, 48, Checker);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    ASSERT_TRUE(Fields(control().image).raster.display);
    ::SendMessageW(window, WM_MOVE, 0, 0);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    EXPECT_FALSE(Fields(control().image).raster.display); // 100 × 50 is at least the picture's 50 × 25

    GiveRaster(control(), 50, 25, 48, Checker);
    ShowAndPaint();
    ::SendMessageW(window, WM_MOVE, 0, 0);
    EXPECT_TRUE(Fields(control().image).raster.decoded);
    EXPECT_TRUE(Fields(control().image).raster.display);
}

// A raster picture that also carries a recorded metafile (after a copy as metafile) drops the
// metafile too; a smaller display bitmap survives.
TEST_F(RasterPaintTest, TrimDropsTheVectorPartBesideEncodedBytes) {
    GiveRaster(control(), 50, 25, 96, Checker);
    GiveWmf(control(), RecordWmf(50, 25, RECT{0, 0, 25, 25}), {0, 0, 50, 25}, 96);
    Fields(control().image).raster.display = ResampleBitmap(DecodedBitmapUse(control().image, DecodedKeep::Cached).get(), 10, 5);
    Fields(control().image).raster.displayWidth = 10;
    Fields(control().image).raster.displayHeight = 5;
    TrimCaches(control());
    EXPECT_FALSE(control().image.HasVectorData());
    EXPECT_EQ(Fields(control().image).vector.bounds, MetafileRect{});
    EXPECT_EQ(Fields(control().image).vector.unitsPerInch, 0);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    EXPECT_TRUE(Fields(control().image).raster.display);
    EXPECT_TRUE(HoldsImage(control().image));
}

// A picture whose display size rounds to nothing in one direction draws nothing, on its first
// paint as on every repaint: 3 pixels at 300 dpi and zoom 25 are 288 × 25 / 30000 = 0.24 pixels.
TEST_F(RasterPaintTest, APictureTooSmallToShowDrawsNothingOnEveryPaint) {
    struct Case { int width, height; SIZE display; };
    for (const Case c : {Case{3, 2, {0, 0}}, Case{3, 200, {0, 16}}, Case{200, 3, {16, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        GiveRaster(control(), c.width, c.height, 300, [](int, int) { return Red; });
        control().zoom = 25;
        Canvas first(100, 200), second(100, 200);
        PrintClient(first);
        EXPECT_EQ(Fields(control().image).raster.displayWidth, c.display.cx);
        EXPECT_EQ(Fields(control().image).raster.displayHeight, c.display.cy);
        PrintClient(second);
        EXPECT_EQ(first.Count(WindowColour()), 100 * 200);
        EXPECT_EQ(second.Differences(first), 0);
    }
}

void GiveUndecodablePng(ImageControl& object) {
    const std::uint8_t truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    StoreEncodedBytes(object.image, truncated, sizeof truncated);
    SetImageFormat(object.image, FormatKey::BuiltIn(FormatPng));
    Fields(object.image).raster.width = Fields(object.image).raster.height = 10;
    Fields(object.image).raster.resolution = 96;
}

// A picture that no longer decodes notifies at the first paint only.
TEST_F(RasterPaintTest, UndecodableBytesAreReportedOnceAcrossPaints) {
    ImageControl& object = control();
    GiveUndecodablePng(object);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
    EXPECT_NE(::GetICErrorCode(), 0u);
    PrintClient(canvas);
    PrintClient(canvas);
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
    EXPECT_FALSE(Fields(object.image).raster.decoded);
}

// WM_PAINT with a non-zero wParam is not the system's paint: nothing is drawn or decoded.
TEST_F(RasterPaintTest, WmPaintWithAParameterPaintsNothing) {
    GiveUndecodablePng(control());
    ::ShowWindow(parent.get(), SW_SHOWNOACTIVATE);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::InvalidateRect(window, nullptr, TRUE);
    EXPECT_EQ(::SendMessageW(window, WM_PAINT, 1, 0), 0);
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    ::UpdateWindow(window);
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
}

} // namespace
} // namespace wk::qzic::test
