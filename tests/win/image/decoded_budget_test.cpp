// The process-wide budget for decoded bitmaps: which bitmaps it drops and in what order, what a
// dropped bitmap costs later (counted decodes, never timings), and what it leaves alone.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "image/decoded_bitmap.h"
#include "image/decoded_budget.h"

#include <atomic>
#include <thread>
#include <vector>

namespace wk::qzic::test {
namespace {

COLORREF Gradient(int x, int y) { return RGB(x * 6, y * 8, 255 - x * 3); }

// 40 × 30 pixels in 24 bits: 120 bytes a row.
constexpr int PictureWidth = 40, PictureHeight = 30;
constexpr std::uint64_t PictureBytes = 120 * PictureHeight;

class DecodedBudgetTest : public PaintTest {
protected:
    // A control showing the 40 × 30 picture at 192 dpi: 20 × 15 at zoom 100, smaller than it is.
    HWND Thumbnail(int index) {
        const HWND made = index == 0 ? window : CreateControl(static_cast<UINT>(index + 1), RECT{0, 0, 100, 200});
        GiveRaster(ObjectOf(made), PictureWidth, PictureHeight, 192, Gradient);
        Fields(ObjectOf(made).image).raster.decoded.reset(); // as loaded: measured, not decoded
        return made;
    }
    // WM_PRINTCLIENT at the given zoom; checks the shown pixels against the scaled picture.
    void Paint(HWND control, int zoom) {
        ObjectOf(control).zoom = zoom;
        Canvas canvas(100, 200);
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        const int shownWidth = PictureWidth * zoom / 200, shownHeight = PictureHeight * zoom / 200;
        EXPECT_TRUE(Near(canvas.At(0, 0), Gradient(0, 0), 12));
        EXPECT_TRUE(Near(canvas.At(shownWidth - 1, shownHeight - 1), Gradient(PictureWidth - 1, PictureHeight - 1), 24));
        EXPECT_EQ(canvas.At(shownWidth, 0), WindowColour());
    }
    // The first view smaller than the picture comes straight from the decoder, with no decoded
    // bitmap; the budget's order is seen from the second size on.
    void FirstView(HWND control) {
        Paint(control, 90);
        EXPECT_FALSE(Decoded(control));
    }
    static bool Decoded(HWND control) { return static_cast<bool>(Fields(ObjectOf(control).image).raster.decoded); }
    static std::uint64_t Decodes() { return DecodedBudgetNow().decodes; }
};

// Room for two. A new decode waits in the probation window; the first one leaves it for the main
// list, which has room for one here. A third decode pushes out the window's oldest (b), not the
// picture already kept. A repaint at an unchanged size is a blit of the display bitmap and
// decodes nothing. A picture used again while decoded is found; one decoded again enters the main
// list only in place of a picture used less often than itself.
TEST_F(DecodedBudgetTest, ANewDecodeGoesFirstAndTheMoreUsedPictureStays) {
    const BudgetScope budget(2 * PictureBytes);
    const HWND a = Thumbnail(0), b = Thumbnail(1), c = Thumbnail(2);
    for (const HWND each : {a, b, c}) FirstView(each);
    const DecodedBudgetCounts start = DecodedBudgetNow();
    Paint(a, 100);
    Paint(b, 100);
    EXPECT_TRUE(Decoded(a) && Decoded(b));
    EXPECT_EQ(DecodedBudgetNow().held, 2 * PictureBytes);
    Paint(c, 100);
    EXPECT_FALSE(Decoded(b));
    EXPECT_TRUE(Decoded(a) && Decoded(c));
    EXPECT_EQ(DecodedBudgetNow().evictions - start.evictions, 1u);
    EXPECT_EQ(Decodes() - start.decodes, 3u);

    for (const HWND each : {a, b, c}) Paint(each, 100);
    EXPECT_EQ(Decodes() - start.decodes, 3u) << "the whole grid again at the same size";

    Paint(a, 150); // found: a has two uses now
    Paint(c, 150); // found: two uses
    EXPECT_EQ(Decodes() - start.decodes, 3u);
    Paint(b, 150); // decoded again with two uses, no more than a's: b goes, not a
    EXPECT_EQ(Decodes() - start.decodes, 4u);
    EXPECT_FALSE(Decoded(b));
    EXPECT_TRUE(Decoded(a) && Decoded(c));

    Paint(b, 120); // three uses: b takes the place of a, the least recently painted with fewer
    EXPECT_EQ(Decodes() - start.decodes, 5u);
    EXPECT_FALSE(Decoded(a));
    EXPECT_TRUE(Decoded(b) && Decoded(c));
    EXPECT_EQ(DecodedBudgetNow().evictions - start.evictions, 3u);
}

// A grid of eight with room for three: every pass over it (a zoom step) finds the two pictures
// the main list kept, where dropping the least recently painted would leave each pass nothing.
TEST_F(DecodedBudgetTest, AGridThatDoesNotFitKeepsWhatTheBudgetHolds) {
    const BudgetScope budget(3 * PictureBytes);
    std::vector<HWND> grid;
    for (int i = 0; i < 8; ++i) grid.push_back(Thumbnail(i));
    for (const HWND each : grid) FirstView(each);
    const auto pass = [&](int zoom) {
        const std::uint64_t before = Decodes();
        for (const HWND each : grid) Paint(each, zoom);
        return Decodes() - before;
    };
    EXPECT_EQ(pass(100), 8u);
    EXPECT_EQ(pass(150), 6u);
    EXPECT_EQ(pass(120), 6u);
    EXPECT_TRUE(Decoded(grid[0]) && Decoded(grid[1]));
    EXPECT_LE(DecodedBudgetNow().held, 3 * PictureBytes);

    // A picture in use is found after a scan of the others too.
    const HWND often = grid[5];
    Paint(often, 100);
    Paint(often, 150);
    Paint(often, 120);
    for (const HWND each : grid)
        if (each != often) Paint(each, 100);
    const std::uint64_t before = Decodes();
    Paint(often, 150);
    EXPECT_EQ(Decodes(), before) << "a scan does not push out the picture used most";
}

// The first view, smaller than the picture, is read in bands straight into the display bitmap
// even when the budget has room: no full-size bitmap is built for it. A second size builds it,
// and the sizes after that are scaled from it.
TEST_F(DecodedBudgetTest, TheFirstViewSmallerBuildsNoDecodedBitmapASecondSizeDoes) {
    const BudgetScope ample(std::uint64_t{1} << 40);
    const HWND a = Thumbnail(0);
    const std::uint64_t start = Decodes();
    Paint(a, 100);
    EXPECT_FALSE(Decoded(a));
    EXPECT_TRUE(Fields(ObjectOf(a).image).raster.display);
    EXPECT_EQ(DecodedBudgetNow().held, 0u);
    Paint(a, 100);
    EXPECT_EQ(Decodes() - start, 1u) << "a repaint is a blit";
    Paint(a, 150);
    EXPECT_TRUE(Decoded(a));
    Paint(a, 120);
    EXPECT_EQ(Decodes() - start, 2u);
}

// A picture shown at its own size or larger keeps its bitmap (it is no larger than what the
// window shows) and does not count; shown smaller, it counts and goes when the budget is small.
TEST_F(DecodedBudgetTest, APictureShownNoSmallerThanItIsStaysOutOfTheBudget) {
    const BudgetScope budget(1);
    const HWND a = Thumbnail(0);
    const std::uint64_t start = Decodes();
    for (const int zoom : {200, 300}) {
        Paint(a, zoom);
        EXPECT_TRUE(Decoded(a)) << zoom;
        EXPECT_EQ(DecodedBudgetNow().held, 0u);
    }
    Paint(a, 100);
    EXPECT_FALSE(Decoded(a));
    EXPECT_TRUE(Fields(ObjectOf(a).image).raster.display);
    Paint(a, 100);
    Paint(a, 200);
    EXPECT_EQ(Decodes() - start, 2u);
    EXPECT_TRUE(Decoded(a));
}

// A bitmap in use is never dropped, however small the budget: it goes when the use ends.
TEST_F(DecodedBudgetTest, ABitmapInUseStaysUntilTheUseEnds) {
    const BudgetScope budget(1);
    const HWND a = Thumbnail(0), b = Thumbnail(1);
    {
        const DecodedBitmapUse held(ObjectOf(a).image, DecodedKeep::Cached);
        ASSERT_NE(held.get(), nullptr);
        Paint(b, 100);
        EXPECT_FALSE(Decoded(b));
        EXPECT_TRUE(Decoded(a));
        BITMAP record{};
        EXPECT_EQ(::GetObjectW(held.get(), sizeof record, &record), static_cast<int>(sizeof record));
    }
    EXPECT_FALSE(Decoded(a));
    // Adopted over the budget with no use holding it: dropped at once, decoded again when needed.
    GiveRaster(ObjectOf(a), PictureWidth, PictureHeight, 192, Gradient);
    EXPECT_FALSE(Decoded(a));
    const std::uint64_t start = Decodes();
    Paint(a, 100);
    EXPECT_EQ(Decodes() - start, 1u);
}

// Controls on two threads share the budget, smaller than one bitmap here: each thread's paints
// drop bitmaps while the other's are being drawn, and both keep painting the right pixels.
TEST_F(DecodedBudgetTest, ControlsOnTwoThreadsShareOneBudget) {
    const BudgetScope budget(1);
    std::atomic<int> wrong{0};
    const auto paintMany = [&](int id) {
        const ParentWindow own;
        RECT rect{0, 0, 100, 200};
        const HWND control = ::CreateImageControl(own.get(), static_cast<UINT>(id), &rect);
        GiveRaster(ObjectOf(control), PictureWidth, PictureHeight, 192, Gradient);
        for (int i = 0; i < 40; ++i) {
            ObjectOf(control).zoom = 100 + (i % 2) * 50;
            Canvas canvas(100, 200);
            ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
            if (!Near(canvas.At(0, 0), Gradient(0, 0), 12) || canvas.At(30, 0) != WindowColour()) ++wrong;
        }
        ::DestroyWindow(control);
    };
    const std::uint64_t start = Decodes();
    std::thread first(paintMany, 11), second(paintMany, 12);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Decodes() - start, 80u) << "every paint at a new size needs the pixels again";
    EXPECT_EQ(DecodedBudgetNow().held, 0u) << "both controls are gone";
}

} // namespace
} // namespace wk::qzic::test
