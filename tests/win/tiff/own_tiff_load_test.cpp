// A TIFF that the own decoder takes at load: the load's decode is the decoded bitmap that the
// first paint shows, and it goes like any decoded bitmap (a hidden control's trim, emptying).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "control/image_control.h"
#include "image/decoded_bitmap.h"
#include "image/decoded_budget.h"
#include "image/image_content.h"
#include "formats/raster/dib_stride.h"
#include "tests/native/tiff/tiff_builder.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/control_fixture.h"
#include "image/image_fields.h"

namespace wk::qzic::test {
namespace {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

using tiff::test::TiffBuilder;

// 16 x 4 grey at 96 dpi: value 16 * x + y.
std::vector<std::uint8_t> GreyRamp() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(static_cast<std::uint8_t>(16 * x + y));
    TiffBuilder b;
    b.Image(16, 4, 8, 1, 1).Rational(282, 96, 1).Rational(283, 96, 1).Short(296, 2).Strip(pixels);
    return b.Build();
}

// The grey value at (x, y) of a 24-bit top-down DIB section.
int GreyAt(HBITMAP bitmap, int x, int y) {
    DIBSECTION dib{};
    if (::GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) return -1;
    return static_cast<const std::uint8_t*>(dib.dsBm.bmBits)[y * DibStride(dib.dsBm.bmWidth, 24) + 3 * x];
}

class OwnTiffLoad : public ControlTest {
protected:
    void SetUp() override {
        window = CreateControl(1, RECT{0, 0, 100, 200});
        ASSERT_NE(window, nullptr);
        bytes = GreyRamp();
        ASSERT_EQ(LoadBytes(window, bytes), 1);
        ASSERT_TRUE(Fields(control().image).flags & image_state::OwnTiffDecoded);
    }
    ImageControl& control() { return ObjectOf(window); }
    std::uint64_t Decodes() { return DecodedBudgetNow().decodes; }
    void PrintClient() {
        const HDC screen = ::GetDC(nullptr);
        const HDC dc = ::CreateCompatibleDC(screen);
        const HBITMAP canvas = ::CreateCompatibleBitmap(screen, 100, 200);
        const HGDIOBJ old = ::SelectObject(dc, canvas);
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        ::SelectObject(dc, old);
        ::DeleteObject(canvas);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    HWND window = nullptr;
    std::vector<std::uint8_t> bytes;
};

TEST_F(OwnTiffLoad, TheLoadsDecodeIsTheBitmapTheFirstPaintShows) {
    ASSERT_TRUE(Fields(control().image).raster.decoded);
    const std::uint64_t before = Decodes();
    {
        const DecodedBitmapUse loaded(control().image, DecodedKeep::Cached);
        EXPECT_EQ(GreyAt(loaded.get(), 0, 0), 0);
        EXPECT_EQ(GreyAt(loaded.get(), 15, 3), 243);
    }
    PrintClient();
    EXPECT_EQ(Decodes(), before); // neither the look nor the paint decoded again
}

TEST_F(OwnTiffLoad, AHiddenControlsTrimDropsItAndThePaintAfterDecodesTheSamePixels) {
    ::SendMessageW(window, WM_MOVE, 0, 0); // never shown: nothing of it can be seen
    EXPECT_FALSE(Fields(control().image).raster.decoded);
    const std::uint64_t before = Decodes();
    PrintClient();
    EXPECT_EQ(Decodes(), before + 1);
    ASSERT_TRUE(Fields(control().image).raster.decoded);
    const DecodedBitmapUse decoded(control().image, DecodedKeep::Cached);
    EXPECT_EQ(GreyAt(decoded.get(), 7, 2), 114);
}

TEST_F(OwnTiffLoad, EmptyingTheControlDropsIt) {
    EmptyImage(control().image);
    EXPECT_FALSE(Fields(control().image).raster.decoded);
}

} // namespace
} // namespace wk::qzic::test
