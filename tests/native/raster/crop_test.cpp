// The visible part of a bitmap after a save's crop, and the copy of it.
#include <gtest/gtest.h>

#include <random>

#include "formats/raster/crop.h"
#include "base/mul_div.h"
#include "tests/native/raster/test_image.h"

namespace wk::qzic {
namespace {

// Checks which rectangle of a bitmap CropRectangle keeps for a crop state, and that CopyRectangle
// copies just such a rectangle. Cropped builds a state with all three flags set. LiteralSpan and
// ShaveLiterally form a slow, independent model of one axis, which the random test compares with
// the real result for width and height. CropRectangle takes the bitmap size and replaces it with
// the size of the kept part, so the tests keep the input where they need it later.
CropState Cropped(PixelSize target, PixelSize visible, PixelRect margins) {
    CropState state;
    state.hasTarget = state.hasClip = state.cropped = true;
    state.target = target;
    state.visible = visible;
    state.margins = margins;
    return state;
}

// The shaving as literally described: one pixel at a time, in turns.
void ShaveLiterally(std::int32_t extent, std::int32_t& before, std::int32_t& after) {
    // The side after the span goes first unless it has no cut. With extent 4 and cuts 0 and 4,
    // only the second is shaved, to 3.
    bool fromBefore = after == 0;
    // Ends as soon as one pixel is left: extent 10 with cuts 6 and 6 goes to 6 and 5, 5 and 5,
    // then 5 and 4. The extent must be at least 1, since with 0 the loop would go on after both
    // cuts reached 0.
    while (extent - before - after < 1) {
        if (fromBefore) {
            if (before > 0) --before;
            // The turn passes only to a side that still has something to give, so a single
            // remaining cut is shaved on every step.
            if (after > 0) fromBefore = false;
        } else {
            if (after > 0) --after;
            if (before > 0) fromBefore = true;
        }
    }
}

std::pair<std::int32_t, std::int32_t> LiteralSpan(std::int32_t extent, std::int32_t full, std::int32_t visible,
                                                  std::int32_t cutBefore, std::int32_t cutAfter) {
    // When the whole target is visible on this axis, the margins are ignored, whatever they hold.
    if (full == visible) return {0, extent};
    // Margins are in target units and are scaled to bitmap pixels; zero and negative ones cut
    // nothing.
    std::int32_t before = cutBefore >= 1 ? raster::MulDiv(extent, cutBefore, full) : 0;
    std::int32_t after = cutAfter >= 1 ? raster::MulDiv(extent, cutAfter, full) : 0;
    ShaveLiterally(extent, before, after);
    return {before, extent - before - after};
}

TEST(CropRectangle, ScalesTheMarginsToTheBitmap) {
    // A 400 × 300 bitmap in a 200 × 150 target of which 100 × 50 stay visible.
    PixelSize size{400, 300};
    PixelRect rect;
    EXPECT_TRUE(CropRectangle(Cropped({200, 150}, {100, 50}, {60, 25, 40, 75}), size, rect));
    EXPECT_EQ(size, (PixelSize{200, 100}));
    // Left is 400 * 60 / 200 = 120 and right is 400 - 400 * 40 / 200 = 320. The rows follow in the
    // same way: 300 * 25 / 150 = 50 and 300 - 150 = 150.
    EXPECT_EQ(rect, (PixelRect{120, 50, 320, 150}));
}

TEST(CropRectangle, MarginsThatWouldLeaveNoPixelKeepOneColumnAndRow) {
    // 10 pixels, margins of 6 and 6: shaved right, left, right; 4 × 3: shaved top, bottom, top.
    PixelSize size{10, 4};
    PixelRect rect;
    EXPECT_TRUE(CropRectangle(Cropped({100, 100}, {1, 1}, {60, 0, 60, 100}), size, rect));
    EXPECT_EQ(size, (PixelSize{1, 1}));
    EXPECT_EQ(rect, (PixelRect{5, 0, 6, 1}));
}

TEST(CropRectangle, NegativeTargetSizesGiveARectangleOutsideTheBitmap) {
    // A target of width -1 turns margins of 20,132,659 into cuts of -1,610,612,720 pixels each:
    // the span they leave does not fit 32 bits, and nothing of the bitmap is inside it.
    PixelSize size{80, 80};
    PixelRect rect;
    EXPECT_TRUE(CropRectangle(Cropped({-1, 1}, {1, 1}, {20132659, 0, 20132659, 0}), size, rect));
    EXPECT_EQ(rect.left, -1610612720);
    EXPECT_EQ(rect.right, 1610612800);
    // The span is 1610612800 + 1610612720 = 3221225520, so the size is held at the 32-bit maximum
    // while the rectangle keeps its exact edges.
    EXPECT_EQ(size.width, INT32_MAX);
    EXPECT_FALSE(RectangleInside(rect, {80, 80}));
}

TEST(CropRectangle, WithoutRectanglesOrPixelsTheWholeBitmapIsKept) {
    CropState none = Cropped({200, 150}, {100, 50}, {60, 25, 40, 75});
    // The cropped flag stays set, so it alone does not cause a crop.
    none.hasTarget = none.hasClip = false;
    for (const auto& [state, input] : {std::pair{none, PixelSize{40, 30}},
                                       {Cropped({200, 150}, {100, 50}, {60, 25, 40, 75}), PixelSize{0, 30}},
                                       {Cropped({200, 150}, {100, 50}, {60, 25, 40, 75}), PixelSize{40, -1}}}) {
        PixelSize size = input;
        // The nines show that the rectangle is overwritten even when the result is false.
        PixelRect rect{9, 9, 9, 9};
        EXPECT_FALSE(CropRectangle(state, size, rect));
        EXPECT_EQ(size, input);
        EXPECT_EQ(rect, (PixelRect{0, 0, input.width, input.height}));
    }
}

TEST(CropRectangle, EqualsOnePixelAtATimeShavingOnRandomGeometry) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> extent(1, 50), units(0, 120), sign(0, 9);
    for (int n = 0; n < 20000; ++n) {
        // The added 1 keeps the target from being 0, by which the model would divide.
        const PixelSize target{units(random) + 1, units(random) + 1};
        // mostly sensible margins, some far larger than the target
        auto margin = [&] { return sign(random) == 0 ? units(random) * 1000 : units(random) / 2; };
        // The visible size is drawn independently of the target, so it can be 0, equal to the
        // target or larger.
        const CropState state =
            Cropped(target, {units(random), units(random)}, {margin(), margin(), margin(), margin()});
        const PixelSize input{extent(random), extent(random)};
        PixelSize size = input;
        PixelRect rect;
        ASSERT_TRUE(CropRectangle(state, size, rect));
        const auto [x, width] =
            LiteralSpan(input.width, target.width, state.visible.width, state.margins.left, state.margins.right);
        const auto [y, height] =
            LiteralSpan(input.height, target.height, state.visible.height, state.margins.top, state.margins.bottom);
        ASSERT_EQ(size, (PixelSize{width, height}));
        ASSERT_EQ(rect, (PixelRect{x, y, x + width, y + height}));
        ASSERT_GE(width, 1);
        ASSERT_GE(height, 1);
    }
}

TEST(CopyRectangle, CopiesTheRowsOfTheRectangleOnly) {
    std::mt19937 random(22);
    const test::Image source = test::RandomImage(random, 9, 7, 1, false);
    test::Image target(4, 3, 2);
    // Right and bottom are exclusive: 9 - 5 = 4 columns and 5 - 2 = 3 rows fill the target
    // exactly, and the last column touches the source's right edge.
    ASSERT_TRUE(CopyRectangle(target.view(), source.view(), {5, 2, 9, 5}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(target.at(x, y, c), source.at(5 + x, 2 + y, c));
    // Comparing pixels cannot reveal a write outside them, so the padding is checked separately.
    EXPECT_TRUE(target.paddingIntact());
}

TEST(CopyRectangle, RefusesRectanglesOutsideTheSourceOrLargerThanTheTarget) {
    const test::Image source(9, 7);
    test::Image target(4, 3);
    // The first three rectangles would fit the target but leave the source on the left, right and
    // bottom. The next two lie inside the source but are one column or one row too large for the
    // target. The last two have a width of 0 and of -1.
    for (const PixelRect& rect : {PixelRect{-1, 0, 3, 3},
                                  {6, 0, 10, 3},
                                  {0, 5, 4, 8},
                                  {0, 0, 5, 3},
                                  {0, 0, 4, 4},
                                  {2, 2, 2, 3},
                                  {3, 1, 2, 2}}) {
        EXPECT_FALSE(CopyRectangle(target.view(), source.view(), rect))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

} // namespace
} // namespace wk::qzic
