// Metafiles written by another program: fixtures/drawing.svg (100 x 80 px, red 20..60 x 10..40,
// blue 60..90 x 50..70) exported by Inkscape 1.2 as WMF and EMF. They load, size and draw.
#include <gtest/gtest.h>

#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_playback.h"
#include "win/metafile/gdi_wmf_analysis.h"
#include "formats/metafile/wmf_geometry.h"
#include "formats/metafile/wmf_header.h"
#include "base/mul_div.h"
#include "tests/win/metafile/recordings.h"

namespace wk::qzic {
namespace {

using test::Blue;
using test::Canvas;
using test::Red;
using test::White;

// Checks the two rectangles, a pixel in from each edge.
void ExpectDrawing(const Canvas& canvas) {
    EXPECT_EQ(canvas.At(22, 12), Red);
    EXPECT_EQ(canvas.At(57, 37), Red);
    EXPECT_EQ(canvas.At(62, 52), Blue);
    EXPECT_EQ(canvas.At(87, 67), Blue);
    for (POINT p : {POINT{17, 25}, POINT{40, 7}, POINT{63, 25}, POINT{40, 43}, POINT{57, 60}, POINT{93, 60}, POINT{5, 75}, POINT{95, 75}})
        EXPECT_EQ(canvas.At(p.x, p.y), White) << p.x << "," << p.y;
}

TEST(ForeignFiles, InkscapeWmf) {
    auto bytes = test::ReadFixture("drawing.wmf");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(IsPlaceableWmf(bytes));
    const auto plan = PlanWmfLoad(bytes);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->unitsPerInch, 1200);
    // 100 x 80 CSS pixels at 1200 units per inch, as Inkscape rounds them.
    EXPECT_NEAR(plan->bounds.right - plan->bounds.left, 1250, 2);
    EXPECT_NEAR(plan->bounds.bottom - plan->bounds.top, 1000, 2);

    const UniqueMetafile wmf = WmfFromBitsWithRepair(plan->bits);
    ASSERT_TRUE(wmf);
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), plan->bounds, plan->unitsPerInch);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_EQ(outcome.block.kind & SingleBitmapWmf, 0u);
    const MetafileRect& b = plan->bounds;
    Canvas canvas(120, 100, White);
    DrawWmf(wmf.get(), canvas.dc(), b, {raster::MulDiv(b.right - b.left, 96, 1200), raster::MulDiv(b.bottom - b.top, 96, 1200)});
    ExpectDrawing(canvas);
}

TEST(ForeignFiles, InkscapeEmf) {
    const auto bytes = test::ReadFixture("drawing.emf");
    ASSERT_TRUE(IsEmf(bytes));
    const auto size = AnalyseEmfSize(bytes);
    ASSERT_TRUE(size);
    EXPECT_FALSE(size->hasEmfPlus);
    EXPECT_EQ(size->geometry.unitsPerInch, 1200) << "Inkscape's 1200-DPI reference device";
    const UniqueEnhMetafile emf = EmfFromBits(bytes);
    ASSERT_TRUE(emf);
    // Drawn at its natural size on a 96-DPI screen, as painting lays it out.
    const MetafileRect& b = size->geometry.bounds;
    Canvas canvas(120, 100, White);
    DrawEmf(emf.get(), canvas.dc(), b, {raster::MulDiv(b.right - b.left, 96, 1200), raster::MulDiv(b.bottom - b.top, 96, 1200)},
            false);
    ExpectDrawing(canvas);
}

} // namespace
} // namespace wk::qzic
