// The size and scale queries, the scale modes and the layout size computation.
#include "tests/win/control/layout/layout_fixture.h"

#include "control/layout_dpi.h"
#include "control/layout_size.h"

namespace wk::qzic::test {
namespace {

class SizeQuery : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        control().dpiOverride = 96; // every layout without a device context at 96 DPI
    }
};

LRESULT Pair(int low, int high) { return static_cast<std::int32_t>((low & 0xFFFF) | (high & 0xFFFF) << 16); }

TEST_F(SizeQuery, NaturalSizeOfRasterAndVectorPictures) {
    struct Case {
        bool raster;
        std::int32_t width, height, resolution;
        LRESULT natural;
    } cases[] = {
        {true, 600, 300, 300, Pair(192, 96)},    // a 300-DPI bitmap on a 96-DPI screen
        {true, 50, 40, 96, Pair(50, 40)},
        {false, 1440, 720, 1440, Pair(96, 48)},  // a WMF in twips
        {false, -1200, 300, 0, Pair(1200, 300)}, // |bounds|, 96 units per inch when none is given
    };
    for (const Case& c : cases) {
        EmptyImage(control());
        if (c.raster) GiveRaster(c.width, c.height, c.resolution);
        else GiveVector(c.width, c.height, c.resolution);
        EXPECT_EQ(Send(ICM_GETSIZE, 0), c.natural) << c.width;
        EXPECT_EQ(Send(ICM_GETSIZE, 1), c.natural) << c.width; // no scale mode: the same
    }
}

TEST_F(SizeQuery, EmptyControlHasNoSize) {
    EXPECT_EQ(Send(ICM_GETSIZE, 0), 0);
    EXPECT_EQ(Send(ICM_GETSIZE, 1), 0);
}

TEST_F(SizeQuery, ZeroSizedPictureStillMeasuresOnePixel) {
    GiveRaster(0, 10, 96);
    EXPECT_EQ(Send(ICM_GETSIZE, 0), Pair(1, 10));
}

TEST_F(SizeQuery, ZoomScalesTheNaturalSize) {
    GiveRaster(600, 300, 300);
    control().zoom = 150; // set directly: the zoom message would also move the window
    EXPECT_EQ(Send(ICM_GETSIZE, 0), Pair(288, 144));
}

TEST_F(SizeQuery, DisplaySizeFollowsTheScaleModeAndTakenOverSizes) {
    GiveRaster(600, 300, 300); // natural 192 × 96
    EXPECT_EQ(Send(ICM_SETSCALEMODE, 0x4000, MAKELPARAM(50, 200)), 0);
    EXPECT_EQ(Send(ICM_GETSIZE, 1), Pair(96, 192));
    EXPECT_EQ(Send(ICM_GETSIZE, 0), Pair(192, 96));

    EXPECT_EQ(Send(ICM_SETSCALEMODE, 0x8000), 0); // fit: the logical rectangle, 100 × 50
    EXPECT_EQ(Send(ICM_GETSIZE, 1), Pair(100, 50));

    control().stateFlags |= state::PastedPercent;
    control().pastedSize = {50, 25};
    EXPECT_EQ(Send(ICM_GETSIZE, 1), Pair(96, 24));
    control().stateFlags |= state::PastedPixels;
    control().pastedSize = {40, 30};
    control().zoom = 200;
    EXPECT_EQ(Send(ICM_GETSIZE, 1), Pair(80, 60));
}

TEST_F(SizeQuery, ScaleModeRejections) {
    GiveRaster(600, 300, 300);
    control().stateFlags |= state::PastedPixels | state::FitToRect;
    const std::uint32_t before = control().stateFlags;
    struct Case {
        WPARAM mode;
        LPARAM percentages;
    } cases[] = {{0x4000, 0}, {0x4000, MAKELPARAM(50, 0)}, {0x4000, MAKELPARAM(0, 50)}, {0x1234, 0}, {0, 0},
                 {0x4000 | 0x8000, MAKELPARAM(50, 50)}};
    for (const Case& c : cases) {
        EXPECT_EQ(Send(ICM_SETSCALEMODE, c.mode, c.percentages), -1) << c.mode;
        EXPECT_EQ(control().stateFlags, before) << c.mode;
    }
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

TEST_F(SizeQuery, ValidScaleModesDropTakenOverSizes) {
    GiveRaster(600, 300, 300);
    struct Case {
        WPARAM mode;
        LPARAM percentages;
        std::uint32_t bits;
    } cases[] = {{0x2000, 0, 0},
                 {0x4000, MAKELPARAM(100, 100), 0},
                 {0x4000, MAKELPARAM(100, 50), state::ScaleByPercent},
                 {0x8000, 0, state::FitToRect}};
    for (const Case& c : cases) {
        control().stateFlags |= state::PastedPixels | state::PastedPercent | state::ScaleByPercent | state::FitToRect;
        EXPECT_EQ(Send(ICM_SETSCALEMODE, c.mode, c.percentages), 0) << c.mode;
        EXPECT_EQ(control().stateFlags & 0x303u, c.bits) << c.mode;
    }
}

TEST_F(SizeQuery, ScaleQuery) {
    EXPECT_EQ(Send(ICM_GETSCALE), 0); // no picture
    GiveRaster(600, 300, 300);
    control().scalePercent = {30, 40};
    EXPECT_EQ(Send(ICM_GETSCALE), 0x00640064);
    EXPECT_EQ(control().scalePercent.cx, 100);

    Send(ICM_SETSCALEMODE, 0x4000, MAKELPARAM(25, 75));
    EXPECT_EQ(Send(ICM_GETSCALE), Pair(25, 75));
    Send(ICM_SETSCALEMODE, 0x4000, MAKELPARAM(100, 100)); // natural size again
    EXPECT_EQ(control().stateFlags & (state::ScaleByPercent | state::FitToRect), 0u);
    EXPECT_EQ(Send(ICM_GETSCALE), 0x00640064);
}

TEST_F(SizeQuery, ScaleQueryInFitMode) {
    EmptyImage(control());
    GiveVector(100, 100, 96); // natural 100 × 100
    ::SetWindowPos(window, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Send(ICM_SETSCALEMODE, 0x8000);
    EXPECT_EQ(Send(ICM_GETSCALE), 0x006400C8);
    EmptyImage(control());
    GiveVector(0, 100, 96); // no width: 100 % on that axis
    EXPECT_EQ(Send(ICM_GETSCALE), Pair(100, 100));
    GiveVector(100, 100, 96);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Send(ICM_GETSCALE), Pair(100, 50)); // an empty client width gives 100 %
}

TEST_F(SizeQuery, LayoutSizeMeasuresWithTheDeviceUnlessAskedForTheWindowDpi) {
    GiveRaster(600, 300, 300);
    control().dpiOverride = 120;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    const Resolution device = DeviceResolution(memory);
    EXPECT_GE(device.x, 96);
    const SIZE onDevice = LayoutSize(control(), memory, 100, 0);
    EXPECT_EQ(onDevice.cx, ::MulDiv(600 * device.x, 100, 300 * 100));
    EXPECT_EQ(onDevice.cy, ::MulDiv(300 * device.y, 100, 300 * 100));
    const SIZE onWindow = LayoutSize(control(), memory, 100, layout_flag::WindowDpi);
    EXPECT_EQ(onWindow.cx, 240);
    EXPECT_EQ(onWindow.cy, 120);
    const SIZE zoomed = LayoutSize(control(), nullptr, 250, 0);
    EXPECT_EQ(zoomed.cx, 600);
    EXPECT_EQ(zoomed.cy, 300);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    const Resolution none = DeviceResolution(nullptr);
    EXPECT_EQ(none.x, 96);
    EXPECT_EQ(none.y, 96);
}

TEST_F(SizeQuery, FitModeShowsTheLogicalRectAtTheZoom) {
    GiveRaster(600, 300, 300);
    control().stateFlags |= state::FitToRect;
    const SIZE size = LayoutSize(control(), nullptr, 200, control().stateFlags);
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(size.cy, 100);
    // With a device context its resolution against the window's.
    HDC screen = ::GetDC(nullptr);
    control().dpiOverride = 192;
    const Resolution device = DeviceResolution(screen);
    const SIZE onScreen = LayoutSize(control(), screen, 100, control().stateFlags);
    EXPECT_EQ(onScreen.cx, ::MulDiv(100 * device.x, 100, 192 * 100));
    ::ReleaseDC(nullptr, screen);
}

} // namespace
} // namespace wk::qzic::test
