#include "tests/win/control/layout/layout_fixture.h"
#include "image/image_fields.h"

#include "control/layout_dpi.h"
#include "tests/win/support/static_library.h"

namespace wk::qzic::test {

namespace {
::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);
}

void LayoutTest::SetUp() {
    window = CreateControl(1, {10, 20, 110, 70});
    ASSERT_NE(window, nullptr);
}

void LayoutTest::TearDown() {
    SetWindowDpiQuery(nullptr);
    ControlTest::TearDown();
}

RECT LayoutTest::WindowInParent() {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent.get(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void LayoutTest::GiveRaster(std::int32_t width, std::int32_t height, std::uint32_t resolution) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    StoreEncodedBytes(control().image, bytes, sizeof bytes);
    RasterPart& raster = Fields(control().image).raster;
    raster.width = width;
    raster.height = height;
    raster.resolution = resolution;
}

void LayoutTest::GiveVector(std::int32_t width, std::int32_t height, std::int32_t unitsPerInch) {
    VectorPart& vector = Fields(control().image).vector;
    vector.svg.assign({'<', 's', 'v', 'g'});
    vector.bounds = {0, 0, width, height};
    vector.unitsPerInch = unitsPerInch;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& expected) {
    if (got.left == expected.left && got.top == expected.top && got.right == expected.right &&
        got.bottom == expected.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.left << ", " << got.top << ", " << got.right << ", "
                                         << got.bottom << ") instead of (" << expected.left << ", " << expected.top
                                         << ", " << expected.right << ", " << expected.bottom << ")";
}

} // namespace wk::qzic::test
