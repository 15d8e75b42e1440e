// Following the window into the logical rectangle, zoom, DPI and the minimum tracking size.
#include "tests/win/control/layout/layout_fixture.h"

#include "control/layout_dpi.h"

namespace wk::qzic::test {
namespace {

using WindowLayout = LayoutTest;

constexpr UINT MoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT SizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

TEST_F(WindowLayout, ZoomMovesAndSizesTheWindowAndKeepsTheLogicalRect) {
    EXPECT_EQ(Send(ICM_SETZOOM, 200), 1);
    EXPECT_TRUE(SameRect(WindowInParent(), {20, 40, 220, 140}));
    EXPECT_TRUE(SameRect(control().logicalRect, {10, 20, 110, 70}));
    EXPECT_EQ(Send(ICM_GETZOOM), 200);
    EXPECT_EQ(control().lastWindowPos.x, 20);
    EXPECT_EQ(control().lastWindowPos.y, 40);
    EXPECT_EQ(control().lastWindowSize.cx, 200);
    EXPECT_EQ(control().lastWindowSize.cy, 100);
    EXPECT_EQ(control().stateFlags & state::SelfLayout, 0u);

    EXPECT_EQ(Send(ICM_SETZOOM, 100), 1);
    EXPECT_TRUE(SameRect(WindowInParent(), {10, 20, 110, 70}));
    EXPECT_TRUE(SameRect(control().logicalRect, {10, 20, 110, 70}));
}

TEST_F(WindowLayout, HostResizeAtZoomIsStoredAtFullSize) {
    Send(ICM_SETZOOM, 200);
    ::SetWindowPos(window, nullptr, 0, 0, 300, 100, SizeOnly);
    EXPECT_TRUE(SameRect(control().logicalRect, {10, 20, 160, 70}));
    EXPECT_TRUE(parent.notices().empty());
}

TEST_F(WindowLayout, HostMoveAtZoomIsStoredAtFullSize) {
    Send(ICM_SETZOOM, 200);
    ::SetWindowPos(window, nullptr, 50, 60, 0, 0, MoveOnly);
    EXPECT_TRUE(SameRect(control().logicalRect, {25, 30, 125, 80}));
    PumpMessages();
    EXPECT_TRUE(parent.notices().empty()); // a move tells the parent nothing
}

TEST_F(WindowLayout, HostMoveAndResizeAtFullSize) {
    ::SetWindowPos(window, nullptr, 30, 5, 40, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(control().logicalRect, {30, 5, 70, 65}));
}

TEST_F(WindowLayout, WindowMadeElsewhereThanItsRectIsFollowedFromCreation) {
    RECT rect{3, 4, 23, 54};
    HWND direct =
        ::CreateWindowExW(0, IC_CLASS_NAME, L"", WS_CHILD, 1, 2, 30, 40, parent.get(), nullptr, nullptr, &rect);
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(SameRect(ControlOf(direct)->logicalRect, {1, 2, 31, 42}));
    ::DestroyWindow(direct);
}

TEST_F(WindowLayout, SameZoomOrZeroDoesNothing) {
    for (WPARAM zoom : {WPARAM{0}, WPARAM{100}}) {
        EXPECT_EQ(Send(ICM_SETZOOM, zoom), 1);
        EXPECT_EQ(Send(ICM_GETZOOM), 100);
        EXPECT_TRUE(SameRect(WindowInParent(), {10, 20, 110, 70}));
    }
    Send(ICM_SETZOOM, 150);
    const RECT zoomed = WindowInParent();
    EXPECT_EQ(Send(ICM_SETZOOM, 150), 1);
    EXPECT_TRUE(SameRect(WindowInParent(), zoomed));
}

TEST_F(WindowLayout, MinimumTrackingSize) {
    struct Case {
        const char* picture;
        LONG cx, cy;
    } cases[] = {{"nothing", 5, 5}, {"raster", 5, 5}, {"vector", 12, 5}};
    for (const Case& c : cases) {
        EmptyImage(control());
        if (c.picture[0] == 'r') GiveRaster(120000, 30000, 96);
        if (c.picture[0] == 'v') GiveVector(1200, 300, 96);
        MINMAXINFO info{};
        info.ptMaxTrackSize = {777, 888};
        EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.ptMinTrackSize.x, c.cx) << c.picture;
        EXPECT_EQ(info.ptMinTrackSize.y, c.cy) << c.picture;
        EXPECT_EQ(info.ptMaxTrackSize.x, 777) << c.picture;
    }
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, 0), 0);
}

std::int32_t reportedDpi = 0;
std::int32_t ReportedDpi(HWND) { return reportedDpi; }

TEST_F(WindowLayout, DpiChangeScalesTheWindowAndItsLogicalSize) {
    ::SetWindowPos(window, nullptr, 0, 0, 200, 100, SizeOnly);
    control().windowDpi = 96;
    reportedDpi = 144;
    SetWindowDpiQuery(ReportedDpi);
    EXPECT_EQ(Send(WM_DPICHANGED_BEFOREPARENT), 0);
    EXPECT_EQ(control().windowDpi, 144);
    EXPECT_TRUE(SameRect(WindowInParent(), {10, 20, 310, 170}));
    EXPECT_TRUE(SameRect(control().logicalRect, {10, 20, 310, 170}));
}

TEST_F(WindowLayout, DpiChangeFromTheDeviceDpiWhenNoneWasReported) {
    ::SetWindowPos(window, nullptr, 0, 0, 200, 100, SizeOnly);
    control().windowDpi = 0;
    HDC dc = ::GetDC(window);
    const int deviceDpi = ::GetDeviceCaps(dc, LOGPIXELSX);
    ::ReleaseDC(window, dc);
    reportedDpi = deviceDpi * 3 / 2;
    SetWindowDpiQuery(ReportedDpi);
    Send(WM_DPICHANGED_BEFOREPARENT);
    const RECT r = WindowInParent();
    EXPECT_EQ(r.right - r.left, ::MulDiv(200, reportedDpi, deviceDpi));
    EXPECT_EQ(r.bottom - r.top, ::MulDiv(100, reportedDpi, deviceDpi));
}

TEST_F(WindowLayout, DpiChangeWithAnOverrideKeepsTheWindow) {
    ::SetWindowPos(window, nullptr, 0, 0, 200, 100, SizeOnly);
    control().windowDpi = 96;
    EXPECT_EQ(Send(ICM_SETDPIOVERRIDE, 120), 1);
    reportedDpi = 144;
    SetWindowDpiQuery(ReportedDpi);
    Send(WM_DPICHANGED_BEFOREPARENT);
    EXPECT_EQ(control().windowDpi, 144);
    EXPECT_TRUE(SameRect(WindowInParent(), {10, 20, 210, 120}));
}

TEST_F(WindowLayout, NoReportedDpiChangesNothing) {
    control().windowDpi = 96;
    reportedDpi = 0;
    SetWindowDpiQuery(ReportedDpi);
    Send(WM_DPICHANGED_BEFOREPARENT);
    EXPECT_EQ(control().windowDpi, 96);
    EXPECT_TRUE(SameRect(WindowInParent(), {10, 20, 110, 70}));
}

TEST_F(WindowLayout, DpiOverrideIsReadBackAndUsedOnBothAxes) {
    EXPECT_EQ(Send(ICM_GETDPIOVERRIDE), 0);
    EXPECT_EQ(Send(ICM_SETDPIOVERRIDE, 120), 1);
    EXPECT_EQ(Send(ICM_GETDPIOVERRIDE), 120);
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSX), 120);
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSY), 120);
    GiveRaster(600, 300, 300);
    EXPECT_EQ(Send(ICM_GETSIZE, 0), 240 | 120 << 16);
}

TEST_F(WindowLayout, WindowResolutionPrefersOverrideThenWindowDpiThenTheDevice) {
    HDC dc = ::GetDC(window);
    const int deviceX = ::GetDeviceCaps(dc, LOGPIXELSX), deviceY = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(window, dc);
    control().windowDpi = 0;
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSX), deviceX);
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSY), deviceY);
    control().windowDpi = 144;
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSY), 144);
    control().dpiOverride = 72;
    EXPECT_EQ(WindowResolution(control(), LOGPIXELSX), 72);
}

} // namespace
} // namespace wk::qzic::test
