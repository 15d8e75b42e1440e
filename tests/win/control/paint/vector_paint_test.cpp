// Vector pictures: rendered at four times the display size, within the area and EMF limits,
// and reduced to the display size.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "control/paint_image.h"
#include "control/paint_vector.h"
#include "win/raster/dib.h"
#include "image/format_key.h"

namespace wk::qzic::test {
namespace {

class VectorPaintTest : public PaintTest {};

struct LimitCase {
    SIZE asked;
    std::int32_t resolution;
    VectorLimits limits;
    SIZE used;
    std::int32_t usedResolution;
};

TEST_F(VectorPaintTest, RenderingHalvesUntilTheLimitsHold) {
    const UniqueMetafile wmf = RecordWmf(100, 100, RECT{0, 0, 50, 100});
    const LimitCase cases[] = {
        {{12000, 12000}, 384, {false, true}, {3000, 3000}, 96},  // 144 M → 36 M → 9 M pixels
        {{5000, 4000}, 100, {false, true}, {5000, 4000}, 100},   // exactly 20,000,000 stays
        {{5001, 4000}, 385, {false, true}, {2501, 2000}, 193},   // halves round away from zero
        {{40000, 100}, 400, {true, false}, {10000, 25}, 100},    // at most 16,383 a side
        {{16383, 7}, 96, {true, false}, {16383, 7}, 96},
        {{3, 3}, 5, {true, true}, {3, 3}, 5},
        {{0, -5}, 96, {false, false}, {1, 1}, 96},
    };
    for (const LimitCase& c : cases) {
        SIZE size = c.asked;
        std::int32_t resolution = c.resolution;
        const UniqueBitmap bitmap =
            RenderVector(window, VectorSource{VectorKind::Wmf, wmf.get(), nullptr, {0, 0, 100, 100}}, size,
                         resolution, c.limits);
        ASSERT_TRUE(bitmap) << c.asked.cx;
        EXPECT_EQ(size.cx, c.used.cx) << c.asked.cx;
        EXPECT_EQ(size.cy, c.used.cy) << c.asked.cx;
        EXPECT_EQ(resolution, c.usedResolution) << c.asked.cx;
        BITMAP record{};
        ::GetObjectW(bitmap.get(), sizeof record, &record);
        EXPECT_EQ(record.bmWidth, c.used.cx);
        EXPECT_EQ(record.bmBitsPixel, 24);
    }
}

TEST_F(VectorPaintTest, MissingHandleGivesNothingOtherKindsAWindowColouredBitmap) {
    SIZE size{4, 4};
    std::int32_t resolution = 96;
    EXPECT_FALSE(RenderVector(window, VectorSource{VectorKind::Emf, nullptr, nullptr, {}}, size, resolution, {}));
    EXPECT_FALSE(RenderVector(window, VectorSource{VectorKind::Wmf, nullptr, nullptr, {}}, size, resolution, {}));
    const UniqueBitmap blank =
        RenderVector(window, VectorSource{VectorKind::Other, nullptr, nullptr, {}}, size, resolution, {});
    ASSERT_TRUE(blank);
    const RasterView pixels = PixelsOf(blank.get());
    ASSERT_TRUE(pixels.Usable());
    const COLORREF w = WindowColour();
    EXPECT_EQ(RGB(pixels.Row(3)[11], pixels.Row(3)[10], pixels.Row(3)[9]), w);
}

// Displayed at 3,000 × 3,000, the picture asks for 12,000 × 12,000; two halvings bring that to
// the display size, so it is blitted as it is and no display bitmap is kept.
TEST_F(VectorPaintTest, ThreeThousandSquareIsRenderedAtDisplaySizeWithoutResampling) {
    GiveWmf(control(), RecordWmf(3000, 3000, RECT{0, 0, 1500, 3000}), {0, 0, 3000, 3000}, 96);
    const std::uint64_t before = DisplayResampleCount();
    Canvas canvas(3000, 3000);
    PrintClient(canvas);
    EXPECT_EQ(DisplayResampleCount(), before);
    EXPECT_FALSE(Fields(control().image).raster.display);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    EXPECT_EQ(Fields(control().image).raster.width, 3000);
    EXPECT_EQ(Fields(control().image).raster.resolution, 96u);
    EXPECT_EQ(canvas.Count(Red, RECT{0, 0, 3000, 3000}), 1500 * 3000);
    EXPECT_EQ(canvas.Count(WindowColour(), RECT{1500, 0, 3000, 3000}), 1500 * 3000);

    PrintClient(canvas); // renders again: there is no display bitmap to reuse
    EXPECT_EQ(DisplayResampleCount(), before);
}

// A red edge at 50.5 display pixels: four rendered columns per display column, two of them red,
// average into one half-red column; the next paint at that size reuses the display bitmap.
TEST_F(VectorPaintTest, SupersamplingSmoothsEdgesAndKeepsTheReducedBitmap) {
    GiveWmf(control(), RecordWmf(400, 400, RECT{0, 0, 202, 400}), {0, 0, 400, 400}, 384);
    const std::uint64_t before = DisplayResampleCount();
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
    ASSERT_TRUE(Fields(control().image).raster.display);
    EXPECT_EQ(Fields(control().image).raster.displayWidth, 100);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    EXPECT_EQ(canvas.Count(Red, RECT{0, 0, 50, 100}), 50 * 100);
    EXPECT_EQ(canvas.Count(WindowColour(), RECT{51, 0, 100, 100}), 49 * 100);
    const COLORREF edge = canvas.At(50, 40);
    EXPECT_EQ(GetRValue(edge), 255);
    EXPECT_NEAR(GetGValue(edge), 128, 1);

    PrintClient(canvas);
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
}

TEST_F(VectorPaintTest, EnhancedMetafileIsRenderedLikeAWindowsMetafile) {
    GiveEmf(control(), RecordEmf(80, 40, RECT{0, 0, 40, 40}), {0, 0, 80, 40}, 96);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_GT(canvas.Count(Red, RECT{0, 0, 40, 40}), 39 * 39);
    EXPECT_EQ(canvas.Count(Red, RECT{42, 0, 100, 200}), 0);
    EXPECT_TRUE(parent.notices().empty());
}

// An EMF with EMF+ records is drawn through GDI+, which takes at most 16,383 pixels a side: the
// 20,000-pixel rendering of a 5,000-pixel-wide display is halved once.
TEST_F(VectorPaintTest, EmfPlusPicturesKeepTheRenderingWithinTheSideLimit) {
    for (const bool emfPlus : {false, true}) {
        EmptyImage(control());
        GiveEmf(control(), RecordEmf(5000, 10, RECT{0, 0, 2500, 10}), {0, 0, 5000, 10}, 96);
        if (emfPlus) Fields(control().image).flags |= image_state::HasEmfPlus;
        Canvas canvas(5000, 10);
        PrintClient(canvas);
        EXPECT_EQ(Fields(control().image).raster.width, emfPlus ? 10000 : 20000) << emfPlus;
        EXPECT_EQ(Fields(control().image).raster.displayWidth, 5000) << emfPlus;
        EXPECT_GT(canvas.Count(Red, RECT{0, 0, 2500, 10}), 2490 * 10) << emfPlus;
    }
}

// A metafile kind without its handle cannot be drawn: the placeholder shows instead, without the
// frame that only raster and empty controls get.
TEST_F(VectorPaintTest, MissingHandleShowsThePlaceholder) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    StoreSourceBytes(control().image, bytes, sizeof bytes, FormatWmf);
    SetImageFormat(control().image, FormatKey::BuiltIn(FormatWmf));
    Fields(control().image).fileName = L"C:\\pics\\gone.wmf";
    ASSERT_TRUE(control().image.HasVectorData());
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(canvas.At(0, 0), WindowColour());
    EXPECT_GT(canvas.Count(Black, RECT{2, 10, 60, 40}), 10); // the name's text
    EXPECT_TRUE(parent.notices().empty());
}

} // namespace
} // namespace wk::qzic::test
