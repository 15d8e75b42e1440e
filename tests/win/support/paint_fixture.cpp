/*
 * Puts pictures into a control's record without sending it a load request. Metafiles are recorded
 * through GDI and handed over as owning handles, while a raster is decoded from a BMP built in
 * memory and then given its decoded pixels too. The same pixel function feeds both forms of the
 * raster, so it must return the same colour each time for a given point. ShowAndPaint then makes
 * the window paint on screen.
 */
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "win/raster/dib.h"
#include "image/format_key.h"
#include "image/load_pipeline.h"
#include "tests/win/support/bmp_file.h"

namespace wk::qzic::test {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

namespace {
void FillRed(HDC dc, RECT rect) {
    const HBRUSH brush = ::CreateSolidBrush(Red);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}
} // namespace

// Only the window origin and extent are recorded, so the size on the target is left to the
// viewport of whoever plays it.
UniqueMetafile RecordWmf(int w, int h, RECT red) {
    const HDC dc = ::CreateMetaFileW(nullptr);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, w, h, nullptr);
    FillRed(dc, red);
    return UniqueMetafile(::CloseMetaFile(dc));
}

// The frame is given in hundredths of a millimetre, so pixels are converted through the screen's
// reported size. On a screen 320 mm and 1280 pixels wide, 40 pixels become 40 * 32000 / 1280 =
// 1000, or 10 mm.
UniqueEnhMetafile RecordEmf(int w, int h, RECT red) {
    const HDC screen = ::GetDC(nullptr);
    const int mmX = ::GetDeviceCaps(screen, HORZSIZE) * 100, mmY = ::GetDeviceCaps(screen, VERTSIZE) * 100;
    const int pxX = ::GetDeviceCaps(screen, HORZRES), pxY = ::GetDeviceCaps(screen, VERTRES);
    const RECT frame{0, 0, MulDiv(w, mmX, pxX), MulDiv(h, mmY, pxY)};
    const HDC dc = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ::ReleaseDC(nullptr, screen);
    FillRed(dc, red);
    return UniqueEnhMetafile(::CloseEnhMetaFile(dc));
}

void GiveRaster(ImageControl& control, int width, int height, std::uint32_t dpi,
                const std::function<COLORREF(int, int)>& pixel) {
    const std::vector<std::uint8_t> file = BmpFile(width, height, dpi, pixel);
    DecodeFromMemory(control.image, PictureWindow{}, file);
    RasterPart& raster = Fields(control.image).raster;
    // A failed ASSERT returns from this function only; the caller goes on unless it checks for the
    // failure itself.
    ASSERT_EQ(raster.width, width);
    raster.resolution = dpi; // exactly, not as pixels per metre give it back
    // The pixels are at hand already, as after a load that decoded them to check the file.
    DibSection dib = CreateDib(width, height, 24, true);
    ASSERT_TRUE(dib);
    const std::ptrdiff_t stride = DibStride(width, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            // A 24-bit DIB stores blue, green, red, and row y begins y * stride bytes in.
            std::uint8_t* p = dib.bits + y * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    // The bitmap is handed over last, when every pixel is written, as the record owns it from here
    // on.
    raster.decoded.Adopt(std::move(dib.bitmap));
}

// The handle moves into the record, so the caller's wrapper no longer owns the metafile. Bounds
// and units are stored as given, not read from the metafile, and must suit it.
void GiveWmf(ImageControl& control, UniqueMetafile wmf, MetafileRect bounds, std::int32_t unitsPerInch) {
    Fields(control.image).vector.wmf = std::move(wmf);
    Fields(control.image).vector.bounds = bounds;
    Fields(control.image).vector.unitsPerInch = unitsPerInch;
    SetImageFormat(control.image, FormatKey::BuiltIn(FormatWmf));
}

void GiveEmf(ImageControl& control, UniqueEnhMetafile emf, MetafileRect bounds, std::int32_t unitsPerInch) {
    Fields(control.image).vector.emf = std::move(emf);
    Fields(control.image).vector.bounds = bounds;
    Fields(control.image).vector.unitsPerInch = unitsPerInch;
    SetImageFormat(control.image, FormatKey::BuiltIn(FormatEmf));
}

// The parent is shown first, since a child is not visible while its parent is hidden. Invalidating
// gives UpdateWindow something to paint, and it sends WM_PAINT directly, so painting is done on
// return.
void PaintTest::ShowAndPaint() {
    ::ShowWindow(parent.get(), SW_SHOWNOACTIVATE);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
}

} // namespace wk::qzic::test
