// Drawing WMF and EMF into a memory bitmap: the picture lands where the bounds and the target
// extent say, the record filter holds back what must not be played, and EMF+ goes through GDI+.
#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include "control/image_control.h"
#include "image/content_metafile.h"
#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_playback.h"
#include "tests/native/metafile/wmf_fixture.h"
#include "tests/win/metafile/recordings.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

using test::Canvas;
using test::Red;
using test::White;

TEST(DrawWmf, MapsBoundsOntoTheTargetExtent) {
    // Window 200 x 100 with red at 50..150 x 25..75, drawn into 100 x 50 at viewport origin 10, 20.
    const UniqueMetafile wmf = test::RecordRedRectWmf(200, 100, {50, 25, 150, 75});
    // The canvas is larger than the target, so that stray drawing outside it shows up.
    Canvas canvas(160, 120, White);
    ::SetViewportOrgEx(canvas.dc(), 10, 20, nullptr);
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, 200, 100}, {100, 50});
    // 50..150 x 25..75 halved and moved by the viewport origin: 35..85 x 32.5..57.5.
    EXPECT_EQ(canvas.Count(Red, {36, 34, 84, 56}), 48 * 22) << "inside the mapped rectangle";
    // The top and bottom edges fall on half pixels, 32.5 and 57.5, which may round either way. The
    // count before this one therefore stays inside the rectangle, and this one allows a margin
    // around it.
    EXPECT_EQ(canvas.Count(Red), canvas.Count(Red, {34, 31, 86, 59})) << "nothing outside it";
    EXPECT_EQ(canvas.At(5, 5), White);

    POINT origin;
    ::GetViewportOrgEx(canvas.dc(), &origin);
    // The caller's viewport origin shifts the picture and must survive the call, together with the
    // mapping mode.
    EXPECT_EQ(origin.x, 10) << "the DC's state is restored";
    EXPECT_EQ(::GetMapMode(canvas.dc()), MM_TEXT);
}

// Each metafile puts one record under test in front of a red rectangle, and the centre pixel tells
// whether playback went on. A skipped record costs just itself; a stop loses everything after it,
// so the canvas stays white.
TEST(DrawWmf, RecordFilterStopsAndSkips) {
    struct Case {
        const char* name;
        std::uint16_t function;
        bool drawsAfter;
    } const cases[] = {
        {"0x0626 ESCAPE SETABORTPROC is skipped", 0x0626, true},
        {"0x0026 with 9 stops the enumeration", 0x0026, false},
        {"0x0426 with 9 stops the enumeration", 0x0426, false},
    };
    for (const Case& c : cases) {
        test::WmfWriter w;
        w.Objects(1);
        w.WindowOrg(0, 0);
        w.WindowExt(10, 10);
        // The first parameter is 9 in all three cases, so the function number alone makes the
        // difference.
        w.Record(c.function, {9, 0, 0, 0});
        w.Record(0x02FC, {0, 0x00FF, 0, 0}); // CREATEBRUSHINDIRECT red
        w.Record(0x012D, {0});
        // WMF stores these parameters in reverse order: bottom, right, top, left.
        w.Record(0x041B, {10, 10, 0, 0}); // RECTANGLE 0, 0, 10, 10
        const UniqueMetafile wmf = WmfFromBits(w.Finish());
        ASSERT_TRUE(wmf) << c.name;
        Canvas canvas(10, 10, White);
        DrawWmf(wmf.get(), canvas.dc(), {0, 0, 10, 10}, {10, 10});
        EXPECT_EQ(canvas.At(5, 5) == Red, c.drawsAfter) << c.name;
    }
}

TEST(DrawWmf, SelectPaletteTakesThePaletteFromTheHandleTable) {
    test::WmfWriter w;
    // One slot each for the palette and the brush. New objects take the lowest free slot, so the
    // palette becomes 0 and the brush 1, the index that 0x012D selects below.
    w.Objects(2);
    w.WindowOrg(0, 0);
    w.WindowExt(10, 10);
    w.Record(0x00F7, {0x0300, 1, 0x00FF, 0x0000}); // CREATEPALETTE with one red entry
    w.Record(0x0234, {0});                         // SELECTPALETTE object 0
    w.Record(0x0035, {});                          // REALIZEPALETTE
    w.Record(0x02FC, {0, 0x00FF, 0, 0});
    w.Record(0x012D, {1});
    w.Record(0x041B, {10, 10, 0, 0});
    const UniqueMetafile wmf = WmfFromBits(w.Finish());
    ASSERT_TRUE(wmf);
    Canvas canvas(10, 10, White);
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, 10, 10}, {10, 10});
    EXPECT_EQ(canvas.At(5, 5), Red) << "the records behind the palette still play";
    EXPECT_EQ(::GetCurrentObject(canvas.dc(), OBJ_PAL), ::GetStockObject(DEFAULT_PALETTE))
        << "the selection is undone with the DC's state";
}

TEST(DrawEmf, MapsBoundsOntoTheTargetExtent) {
    // 1 x 1 inch frame; red over the left half in reference pixels.
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 2540, 2540}, {0, 0, 48, 96});
    ENHMETAHEADER header{};
    ::GetEnhMetaFileHeader(emf.get(), sizeof header, &header);
    Canvas canvas(120, 120, White);
    // The whole frame is scaled into the 50 x 50 target. With a 96-DPI screen as reference the red
    // ends at 48 * 50 / 96 = 25, between the samples at 10 and 40.
    DrawEmf(emf.get(), canvas.dc(), {0, 0, 100, 100}, {50, 50}, false);
    EXPECT_EQ(canvas.At(10, 25), Red);
    EXPECT_EQ(canvas.At(40, 25), White) << "the right half of the picture";
    EXPECT_EQ(canvas.At(10, 60), White) << "below the target extent";
    EXPECT_EQ(::GetMapMode(canvas.dc()), MM_TEXT);
}

// An EMF+ dual picture recorded through GDI+: one red rectangle over the left half.
UniqueEnhMetafile RecordEmfPlus(HDC reference) {
    namespace gp = Gdiplus::DllExports;
    ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    // If GDI+ doesn't start, the result is an empty handle, which the callers' ASSERT_TRUE
    // reports.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
    HENHMETAFILE result = nullptr;
    Gdiplus::GpMetafile* metafile = nullptr;
    const Gdiplus::GpRectF frame{0, 0, 100, 100};
    if (gp::GdipRecordMetafile(reference, Gdiplus::EmfTypeEmfPlusDual, &frame, Gdiplus::MetafileFrameUnitPixel,
                               nullptr, &metafile) == Gdiplus::Ok) {
        Gdiplus::GpGraphics* g = nullptr;
        gp::GdipGetImageGraphicsContext(metafile, &g);
        Gdiplus::GpSolidFill* brush = nullptr;
        gp::GdipCreateSolidFill(0xFFFF0000, &brush);
        gp::GdipFillRectangleI(g, brush, 0, 0, 50, 100);
        gp::GdipDeleteBrush(brush);
        // The graphics context has to go before the handle is fetched, because GDI+ finishes the
        // recording when the context is deleted.
        gp::GdipDeleteGraphics(g);
        // Ownership of the HENHMETAFILE passes to this function here, so disposing the GDI+ object
        // below leaves the handle valid.
        gp::GdipGetHemfFromMetafile(metafile, &result);
        gp::GdipDisposeImage(metafile);
    }
    // Shutdown must come after the last GDI+ object is released. The handle belongs to GDI and
    // outlives it.
    Gdiplus::GdiplusShutdown(token);
    return UniqueEnhMetafile(result);
}

TEST(DrawEmf, EmfPlusPictureIsDrawnThroughGdiPlus) {
    const HDC screen = ::GetDC(nullptr);
    const UniqueEnhMetafile emf = RecordEmfPlus(screen);
    ::ReleaseDC(nullptr, screen);
    ASSERT_TRUE(emf);
    const auto bytes = test::EmfBytes(emf.get());
    // A plain EMF could give the same pixels, so the header is checked first to make sure that the
    // picture really is EMF+.
    ASSERT_TRUE(FindEmfPlusHeader(bytes)) << "GDI+ wrote its header comment first";
    const auto size = AnalyseEmfSize(bytes);
    ASSERT_TRUE(size);
    EXPECT_TRUE(size->hasEmfPlus);

    Canvas canvas(100, 100, White);
    DrawEmf(emf.get(), canvas.dc(), {0, 0, 100, 100}, {100, 100}, true);
    EXPECT_EQ(canvas.At(20, 50), Red);
    EXPECT_EQ(canvas.At(80, 50), White);
    EXPECT_EQ(::GetMapMode(canvas.dc()), MM_TEXT);

    // GDI+ is shut down again: a second draw starts it afresh and works the same.
    Canvas again(100, 100, White);
    DrawEmf(emf.get(), again.dc(), {0, 0, 100, 100}, {100, 100}, true);
    EXPECT_EQ(again.At(20, 50), Red);
}

TEST(DrawEmf, EmfPlusDualAtLogical96OnA120DpiDeviceLoadsAndDrawsThroughGdiPlus) {
    const HDC screen = ::GetDC(nullptr);
    const UniqueEnhMetafile recorded = RecordEmfPlus(screen);
    ::ReleaseDC(nullptr, screen);
    ASSERT_TRUE(recorded);
    auto bytes = test::EmfBytes(recorded.get());
    // Guards the premise: at another logical DPI the values expected below would not hold.
    ASSERT_EQ(FindEmfPlusHeader(bytes)->logicalDpiX, 96);
    // Offsets 72 and 80 hold the reference device's width in pixels and in millimetres. Patching
    // them makes the device disagree with the logical 96 DPI while the drawing records stay the
    // same.
    test::Set32(bytes, 72, 1200); // reference device: 1200 px over 254 mm, 120 DPI
    test::Set32(bytes, 80, 254);

    ImageControl control(nullptr);
    // Goes through the full load into a control made without a window, so the flag, units and
    // bounds used for drawing are the stored ones.
    ASSERT_TRUE(LoadEmfBytes(control.image, bytes));
    EXPECT_TRUE(Fields(control.image).flags & image_state::HasEmfPlus);
    EXPECT_EQ(Fields(control.image).vector.unitsPerInch, 96);
    const MetafileRect& b = Fields(control.image).vector.bounds;
    // At the device's 120 DPI the same frame would come out 125 wide, so 100 shows that the
    // logical DPI was used.
    EXPECT_EQ(b.right - b.left, 100) << "the 100-pixel frame at the logical 96 DPI";

    Canvas canvas(120, 120, White);
    DrawEmf(Fields(control.image).vector.emf.get(), canvas.dc(), b, {b.right - b.left, b.bottom - b.top},
            Fields(control.image).flags & image_state::HasEmfPlus);
    EXPECT_EQ(canvas.At(20, 50), Red);
    EXPECT_EQ(canvas.At(80, 50), White);
}

// Both routes must cope with a null handle: nothing is drawn, the mapping mode is MM_TEXT
// afterwards, and an exception out of either call would fail the test.
TEST(DrawEmf, NeverThrowsOnABadHandle) {
    Canvas canvas(10, 10, White);
    DrawEmf(nullptr, canvas.dc(), {0, 0, 10, 10}, {10, 10}, true);
    DrawEmf(nullptr, canvas.dc(), {0, 0, 10, 10}, {10, 10}, false);
    EXPECT_EQ(canvas.Count(White), 100);
    EXPECT_EQ(::GetMapMode(canvas.dc()), MM_TEXT);
}

} // namespace
} // namespace wk::qzic
