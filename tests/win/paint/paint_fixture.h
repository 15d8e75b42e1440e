#pragma once
// Controls of the statically linked library with pictures put straight into their record, and
// memory canvases to draw them into and read the pixels back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "control/image_control.h"
#include "formats/raster/dib.h"
#include "tests/win/image/static_library.h"
#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {

// A 24-bit top-down memory bitmap, first filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 0, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF At(int x, int y) const;
    int Count(COLORREF colour, RECT area) const;
    int Count(COLORREF colour) const { return Count(colour, RECT{0, 0, width_, height_}); }
    // Pixels in which the two canvases differ.
    int Differences(const Canvas& other) const;

private:
    int width_, height_;
    DibSection dib_;
    UniqueMemoryDC dc_;
    HGDIOBJ previous_ = nullptr;
};

inline constexpr COLORREF Black = RGB(0, 0, 0);
inline constexpr COLORREF Red = RGB(255, 0, 0);
inline constexpr COLORREF Magenta = RGB(255, 0, 255);
inline COLORREF WindowColour() { return ::GetSysColor(COLOR_WINDOW); }
// Every channel within `tolerance` (for scaled pixels).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
    const auto close = [&](int x, int y) { return (x > y ? x - y : y - x) <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

// A WMF recorded by GDI: window (0, 0, w, h) with `red` filled red.
UniqueMetafile RecordWmf(int w, int h, RECT red);
// An EMF with a frame of w × h pixels at 96 dpi, `red` filled red.
UniqueEnhMetafile RecordEmf(int w, int h, RECT red);

// The picture kinds a test puts into a control's record.
void GiveRaster(ImageControl& control, int width, int height, std::uint32_t dpi,
                const std::function<COLORREF(int x, int y)>& pixel);
void GiveWmf(ImageControl& control, UniqueMetafile wmf, MetafileRect bounds, std::int32_t unitsPerInch);
void GiveEmf(ImageControl& control, UniqueEnhMetafile emf, MetafileRect bounds, std::int32_t unitsPerInch);

class PaintTest : public ControlTest {
protected:
    void SetUp() override {
        window = CreateControl(1, RECT{0, 0, 100, 200});
        ASSERT_NE(window, nullptr);
    }
    ImageControl& control() { return ObjectOf(window); }
    void PrintClient(const Canvas& canvas, LPARAM options = PRF_CLIENT) {
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), options);
    }
    void Resize(int width, int height) {
        ::SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void ShowAndPaint();
    HWND window = nullptr;
};

} // namespace wk::qzic::test
