#pragma once
// A control in a parent window, with helpers that give it a picture of a known size without
// loading one: a raster picture is its encoded bytes with a measured size and resolution, a
// vector picture its SVG bytes with bounds and units per inch.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {

class LayoutTest : public ControlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ImageControl& control() { return *ControlOf(window); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(window, message, wParam, lParam);
    }
    // The window's rectangle in the parent's client coordinates.
    RECT WindowInParent();
    void GiveRaster(std::int32_t width, std::int32_t height, std::uint32_t resolution);
    void GiveVector(std::int32_t width, std::int32_t height, std::int32_t unitsPerInch);

    HWND window = nullptr;
};

::testing::AssertionResult SameRect(const RECT& got, const RECT& expected);

} // namespace wk::qzic::test
