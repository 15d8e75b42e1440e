// The edge cases of loading and analysing metafiles, on hand-built fixtures and on metafiles
// recorded by GDI: checksum rule, empty box, plain WMF defaults, end-record repair, EMF sizing,
// the blank template, single-bitmap pictures and re-recording.
#include <gtest/gtest.h>

#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_playback.h"
#include "win/metafile/gdi_single_bitmap.h"
#include "win/metafile/gdi_wmf_analysis.h"
#include "formats/metafile/wmf_builders.h"
#include "formats/metafile/wmf_geometry.h"
#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_records.h"
#include "base/mul_div.h"
#include "tests/native/metafile/wmf_fixture.h"
#include "tests/win/metafile/recordings.h"

namespace wk::qzic {
namespace {

using test::Bytes;
using test::Canvas;
using test::Red;
using test::White;

// GDI's own recording of a red rectangle, as WMF bits.
Bytes RecordedWmfBits(int w, int h, RECT red) { return test::WmfBytes(test::RecordRedRectWmf(w, h, red).get()); }

// Both blocks carry the same recorded bits, so the header's checksum alone decides. A mismatch
// gives no plan, while a stored zero counts as not filled in: the load goes ahead and the computed
// value is put into the caller's own buffer.
TEST(LoadWmf, WrongChecksumIsRefusedAndZeroChecksumIsWrittenBack) {
    const Bytes bits = RecordedWmfBits(100, 100, {0, 0, 50, 50});
    Bytes zero = test::Concat(test::PlaceableHeader(0, 0, 100, 100, 96, false), bits);
    Bytes wrong = test::Concat(test::PlaceableHeader(0, 0, 100, 100, 96), bits);
    // The checksum is the 16-bit word at offset 20. XOR with a non-zero value is sure to change
    // its low byte, whatever the builder calculated.
    wrong[20] ^= 0x5A;

    EXPECT_FALSE(PlanWmfLoad(wrong));
    const auto plan = PlanWmfLoad(zero);
    ASSERT_TRUE(plan);
    // Read after the load, since PlanWmfLoad edits the block in place.
    EXPECT_EQ(test::Get16(zero, 20), PlaceableChecksum(zero));
    EXPECT_NE(test::Get16(zero, 20), 0);
    EXPECT_TRUE(WmfFromBitsWithRepair(plan->bits)) << "GDI takes the bits behind the header";
}

// With an empty box the recorded window extent is read as hundredths of a millimetre and converted
// with the header's 300 units per inch: 2540 * 300 / 2540 = 300 on both axes.
TEST(LoadWmf, EmptyBoxTakesItsSizeFromSetWindowExt) {
    const Bytes bits = RecordedWmfBits(2540, 2540, {0, 0, 1270, 2540});
    Bytes block = test::Concat(test::PlaceableHeader(0, 0, 0, 0, 300), bits);
    const auto plan = PlanWmfLoad(block);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->bounds, (MetafileRect{0, 0, 300, 300}));
    // The computed box also goes back into the block's header, and the edited block must still
    // pass as placeable.
    EXPECT_EQ(ReadPlaceableHeader(block).box, (MetafileRect{0, 0, 300, 300}));
    EXPECT_TRUE(IsPlaceableWmf(block));

    const UniqueMetafile wmf = WmfFromBitsWithRepair(plan->bits);
    ASSERT_TRUE(wmf);
    Canvas canvas(300, 300, White);
    // The bits still set their own 2540-unit window, so the red edge at 1270 lands on 1270 * 300 /
    // 2540 = 150, between the two sampled columns.
    DrawWmf(wmf.get(), canvas.dc(), plan->bounds, {300, 300});
    EXPECT_EQ(canvas.At(100, 150), Red);
    EXPECT_EQ(canvas.At(200, 150), White);
}

// With neither a placeable header nor a window extent to give a size, the defaults are 600 units
// at 300 per inch, a picture two inches square.
TEST(LoadWmf, PlainWmfWithoutSetWindowExtIs600SquareAt300) {
    const HDC dc = ::CreateMetaFileW(nullptr);
    test::FillSolid(dc, {0, 0, 10, 10}, Red);
    const UniqueMetafile recorded(::CloseMetaFile(dc));
    Bytes bits = test::WmfBytes(recorded.get());
    // Guards the fixture: if the recording held a window extent, the defaults below would not be
    // reached.
    ASSERT_FALSE(FirstWindowExtent(bits));
    const auto plan = PlanWmfLoad(bits);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->layout, WmfLayout::Plain);
    EXPECT_EQ(plan->bounds, (MetafileRect{0, 0, 600, 600}));
    EXPECT_EQ(plan->unitsPerInch, 300);
}

// Bits cut short must still give a handle. The rectangle fills the whole 10 x 10 window, so the
// count of 100 red pixels shows that the repair cost no drawing.
TEST(LoadWmf, MissingEndRecordIsRepaired) {
    Bytes bits = RecordedWmfBits(10, 10, {0, 0, 10, 10});
    bits.resize(bits.size() - 6); // drop META_EOF; the header still counts it
    const UniqueMetafile wmf = WmfFromBitsWithRepair(bits);
    ASSERT_TRUE(wmf);
    Canvas canvas(10, 10, White);
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, 10, 10}, {10, 10});
    EXPECT_EQ(canvas.Count(Red), 100) << "every record before the cut still plays";
}

// A frame without area can't give a size, so the bounds fall back to one pixel. Its extent at 96
// DPI is 2540 / 96 = 26.46, rounded to 26.
TEST(LoadEmf, EmptyFrameIsOnePixel) {
    test::EmfSpec spec;
    spec.frame[0] = spec.frame[1] = spec.frame[2] = spec.frame[3] = 0;
    const Bytes bytes = test::Emf(spec);
    const UniqueEnhMetafile emf = EmfFromBits(bytes);
    ASSERT_TRUE(emf) << "GDI accepts the hand-built EMF";
    const auto size = AnalyseEmfSize(bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->geometry.bounds, (MetafileRect{0, 0, 1, 1}));
    EXPECT_EQ(size->geometry.picture, (MetafilePicture{8, 26, 26})) << "one 96-DPI pixel in 0.01 mm";
}

// The DPI comes from device pixels over device millimetres, so a width of 0 mm leaves nothing to
// divide by and 300 is taken instead.
TEST(LoadEmf, NoUsableReferenceDeviceMeans300Dpi) {
    test::EmfSpec spec;
    spec.deviceMillimetres[0] = 0;
    const auto size = AnalyseEmfSize(test::Emf(spec));
    ASSERT_TRUE(size);
    EXPECT_FALSE(size->hasEmfPlus);
    EXPECT_EQ(size->geometry.unitsPerInch, 300);
}

TEST(LoadEmf, GdiRecordingSizesFromItsReferenceDevice) {
    // An oracle: GDI's own header for a 2 x 1 inch frame recorded against the screen.
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 5080, 2540}, {0, 0, 10, 10});
    ENHMETAHEADER header{};
    ASSERT_TRUE(::GetEnhMetaFileHeader(emf.get(), sizeof header, &header));
    const auto size = AnalyseEmfSize(test::EmfBytes(emf.get()));
    ASSERT_TRUE(size);
    // The screen differs between machines, so the expected DPI is worked out from the header. A
    // device of 1920 pixels over 508 mm, for example, gives 2540 * 1920 / 50800 = 96.
    const std::int32_t dpi = raster::MulDiv(2540, header.szlDevice.cx, header.szlMillimeters.cx * 100);
    EXPECT_EQ(size->geometry.unitsPerInch, dpi);
    EXPECT_EQ(size->geometry.bounds.right - size->geometry.bounds.left,
              raster::MulDiv(header.rclFrame.right, header.szlDevice.cx, header.szlMillimeters.cx * 100));
    // The picture extent stays in the frame's 0.01 mm units, whereas the bounds are in device
    // pixels.
    EXPECT_EQ(size->geometry.picture.xExt, header.rclFrame.right - header.rclFrame.left);
}

// The reference device alone would give 1200 * 25.4 / 254 = 120 DPI. The logical DPI of the EMF+
// header takes precedence, so 96 is expected.
TEST(LoadEmf, EmfPlusDualAtLogical96OnA120DpiDevice) {
    test::EmfSpec spec;
    spec.devicePixels[0] = 1200;
    spec.deviceMillimetres[0] = 254;
    spec.emfPlus = true;
    spec.logicalDpi = 96;
    const Bytes bytes = test::Emf(spec);
    ASSERT_TRUE(EmfFromBits(bytes));
    const auto size = AnalyseEmfSize(bytes);
    ASSERT_TRUE(size);
    EXPECT_TRUE(size->hasEmfPlus);
    EXPECT_EQ(size->geometry.unitsPerInch, 96);
}

// Template and analysis check each other: the size and colour that went into BlankWmfTemplate must
// come back out of its records.
TEST(AnalyseWmf, BlankTemplateFromItsOwnRecords) {
    const auto bits = BlankWmfTemplate(40, 30, RGB(10, 200, 30));
    const UniqueMetafile wmf = WmfFromBits(bits);
    ASSERT_TRUE(wmf);
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), {0, 0, 40, 30}, 96);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_FALSE(outcome.replacement);
    EXPECT_EQ(outcome.block.kind, 4u);
    EXPECT_EQ(outcome.block.extentX, 40);
    EXPECT_EQ(outcome.block.extentY, 30);
    EXPECT_EQ(outcome.block.background, RGB(10, 200, 30));
    EXPECT_EQ(outcome.block.bitmapRecordOffset, 0u);

    Canvas canvas(40, 30, White);
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, 40, 30}, {40, 30});
    EXPECT_EQ(canvas.Count(RGB(10, 200, 30)), 40 * 30) << "GDI fills the window with the colour";
}

TEST(PlaceholderWmf, DrawsAFilledOutlinedRectangle) {
    const UniqueMetafile wmf = WmfFromBits(PlaceholderWmf(40, 30, RGB(192, 192, 192)));
    ASSERT_TRUE(wmf);
    Canvas canvas(40, 30, White);
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, 40, 30}, {40, 30});
    EXPECT_EQ(canvas.At(20, 15), RGB(192, 192, 192));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0)) << "the one-pixel black outline";
    // GDI leaves out a rectangle's right and bottom edge, so black in column 39 means that the
    // rectangle reaches the full width of 40.
    EXPECT_EQ(canvas.At(39, 15), RGB(0, 0, 0));
}

// A 100 x 100 DIB, left half red, right half blue (bottom-up, 24-bit).
Bytes HalfRedDib() {
    Bytes dib = test::Dib(100, 100, 24);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Pixels follow the 40-byte header directly. A row takes 100 * 3 = 300 bytes, already
            // a multiple of four, so it has no padding: x = 50, y = 1 is at 40 + 300 + 150 = 490.
            std::uint8_t* p = dib.data() + 40 + y * 300 + x * 3;
            p[0] = x < 50 ? 0 : 255; // blue
            p[2] = x < 50 ? 255 : 0; // red
        }
    return dib;
}

// The placeable single-bitmap WMF: box 0, 0, 1500, 1500 at 1440 per inch, one SRCCOPY
// DIBSTRETCHBLT of a 100 x 100 DIB over the whole window.
Bytes SingleBitmapFixture(bool lineAfter) {
    // The window records must come before the blit; in the opposite order the analysis finds no
    // single bitmap and records the picture again.
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(1500, 1500);
    test::DibStretchBlt(w, HalfRedDib(), 0, 0, 1500, 1500, 100, 100);
    if (lineAfter) w.LineTo(10, 10);
    return test::Concat(test::PlaceableHeader(0, 0, 1500, 1500, 1440), w.Finish());
}

// At 96 DPI the box is 1500 * 96 / 1440 = 100 pixels wide, just the DIB's own width, so the
// snapped bounds match the bitmap pixel for pixel.
TEST(AnalyseWmf, SingleBitmapIsSnappedTo96AndDrawnWithStretchDIBits) {
    Bytes block = SingleBitmapFixture(false);
    const auto plan = PlanWmfLoad(block);
    ASSERT_TRUE(plan);
    const UniqueMetafile wmf = WmfFromBitsWithRepair(plan->bits);
    ASSERT_TRUE(wmf);
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), plan->bounds, plan->unitsPerInch);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_EQ(outcome.block.kind, SingleBitmapWmf);
    EXPECT_EQ(outcome.unitsPerInch, 96);
    EXPECT_EQ(outcome.bounds, (MetafileRect{0, 0, 100, 100}));

    // The shortcut draws what GDI's own playback draws.
    Canvas shortcut(100, 100, White), played(100, 100, White);
    ASSERT_TRUE(DrawSingleBitmap(wmf.get(), outcome.block, shortcut.dc(), RECT{0, 0, 100, 100}));
    DrawWmf(wmf.get(), played.dc(), {0, 0, 1500, 1500}, {100, 100});
    // Columns 49 and 50 lie on either side of the colour edge, so a shift by one pixel would be
    // caught.
    for (POINT p : {POINT{10, 10}, POINT{49, 90}, POINT{50, 10}, POINT{90, 90}}) {
        EXPECT_EQ(shortcut.At(p.x, p.y), p.x < 50 ? Red : test::Blue) << p.x << "," << p.y;
        EXPECT_EQ(shortcut.At(p.x, p.y), played.At(p.x, p.y));
    }
}

// A drawing record after the blit means the bitmap is no longer the whole picture. The kind
// becomes 0, bounds and units stay as passed in, and DrawSingleBitmap returns false without
// touching the canvas.
TEST(AnalyseWmf, LaterLineToMeansNoSingleBitmap) {
    Bytes block = SingleBitmapFixture(true);
    const auto plan = PlanWmfLoad(block);
    ASSERT_TRUE(plan);
    const UniqueMetafile wmf = WmfFromBitsWithRepair(plan->bits);
    ASSERT_TRUE(wmf);
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), plan->bounds, plan->unitsPerInch);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_EQ(outcome.block.kind, 0u);
    EXPECT_EQ(outcome.unitsPerInch, 1440);
    EXPECT_EQ(outcome.bounds, (MetafileRect{0, 0, 1500, 1500}));
    Canvas canvas(10, 10, White);
    EXPECT_FALSE(DrawSingleBitmap(wmf.get(), outcome.block, canvas.dc(), RECT{0, 0, 10, 10}));
    EXPECT_EQ(canvas.Count(White), 100);
}

TEST(AnalyseWmf, BlitBeforeTheWindowOriginIsRecordedAgainWithTheBounds) {
    test::WmfWriter w;
    test::DibStretchBlt(w, HalfRedDib(), 0, 0, 100, 100, 100, 100);
    w.WindowOrg(0, 0);
    w.WindowExt(100, 100);
    const UniqueMetafile wmf = WmfFromBits(w.Finish());
    ASSERT_TRUE(wmf);
    // The new recording puts the passed bounds in front of the blit: origin 10, 20 and extent 110
    // - 10 = 100 by 70 - 20 = 50. The old window records still follow the blit.
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), {10, 20, 110, 70}, 96);
    ASSERT_TRUE(outcome.replacement);
    EXPECT_TRUE(outcome.analysed) << "the recorded picture starts with its frame";
    EXPECT_EQ(outcome.block.kind, 0u) << "the picture's own frame records follow the blit";
    EXPECT_EQ(outcome.block.extentY, 100) << "and their values are the last ones seen";

    const Bytes recorded = test::WmfBytes(outcome.replacement.get());
    WmfRecordCursor cursor(recorded);
    // Declarators in one declaration are evaluated from left to right, so first really is the
    // first record.
    const auto first = cursor.Next(), second = cursor.Next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->function, wmf::SetWindowOrg);
    EXPECT_EQ(WmfPointParams(*first)->x, 10);
    EXPECT_EQ(second->function, wmf::SetWindowExt);
    EXPECT_EQ(WmfPointParams(*second)->y, 50);
}

TEST(AnalyseWmf, BitsThatAreNoWmfAreNotAnalysed) {
    const WmfAnalysisOutcome outcome = AnalyseWmf(nullptr, {0, 0, 10, 10}, 96);
    EXPECT_FALSE(outcome.analysed);
    EXPECT_EQ(outcome.block, MetafileAnalysis{});
}

TEST(MulDiv, AgreesWithTheSystem) {
    // The 14 * 14 * 14 = 2744 combinations include a zero divisor and results beyond 32 bits, for
    // which the system function returns -1, and halves, which it rounds away from zero: 1 * 1 / 2
    // gives 1.
    const std::int32_t values[] = {0, 1, -1, 2, -2, 3, 7, 2540, -2540, 300, 1440, 0x7FFFFFFF, -0x7FFFFFFF, 0x40000000};
    for (std::int32_t a : values)
        for (std::int32_t b : values)
            for (std::int32_t c : values) ASSERT_EQ(raster::MulDiv(a, b, c), ::MulDiv(a, b, c)) << a << " " << b << " " << c;
}

} // namespace
} // namespace wk::qzic
