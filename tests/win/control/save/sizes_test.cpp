// The size a raster save writes: the displayed size, a lower output resolution and a crop,
// checked against the rules and against the resampler's own result for the same size.
#include "image/decoded_bitmap.h"
#include "win/raster/dib.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/load_fixture.h"
#include "image/image_fields.h"

#include <cstdlib>
#include <cstring>
#include "tests/win/support/save_fixture.h"

namespace wk::qzic::test {
namespace {

constexpr WPARAM FitMode = 0x8000;

class SaveSizes : public SaveTest {
protected:
    void SetUp() override {
        control = Holding(SaveCorpus(L"own.tif")); // 24 x 16 at 96 dpi
        decoded = DecodedPixels(control);
    }
    // The PNG the request writes, as a second control decodes it.
    Pixels Saved(ICSaveRequest request, std::uint32_t* resolution = nullptr) {
        const auto png = PrepareAndCopy(control, request);
        if (png.empty()) return {};
        HWND reloaded = HoldingBytes(png);
        if (resolution) *resolution = Fields(ObjectOf(reloaded).image).raster.resolution;
        Pixels pixels = DecodedPixels(reloaded);
        ::DestroyWindow(reloaded);
        return pixels;
    }
    // The resampler's result for the decoded bitmap at that size.
    Pixels Resampled(int width, int height) {
        const DecodedBitmapUse bitmap(ObjectOf(control).image, DecodedKeep::ThisUse);
        const UniqueBitmap scaled = ResampleBitmap(bitmap.get(), width, height);
        return PixelsOfBitmap(scaled.get());
    }
    HWND control = nullptr;
    Pixels decoded;
};

TEST_F(SaveSizes, ALowerOutputResolutionScalesThePicture) {
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED);
    request.resolution = 48;
    std::uint32_t resolution = 0;
    const Pixels half = Saved(request, &resolution);
    EXPECT_EQ(half, Resampled(12, 8));
    EXPECT_EQ(resolution, 48u);

    request.resolution = 300; // not higher: the picture as it is
    EXPECT_EQ(Saved(request, &resolution), decoded);
    EXPECT_EQ(resolution, 96u);

    // The default resolution counts only for a picture that has none of its own.
    request.resolution = 0;
    request.defaultResolution = 48;
    EXPECT_EQ(Saved(request), decoded);
}

TEST_F(SaveSizes, TheDisplayedSizeFollowsTheZoomButNeverEnlargesEvenly) {
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED | IC_SAVE_DISPLAYED);
    ::SendMessageW(control, ICM_SETZOOM, 50, 0);
    EXPECT_EQ(Saved(request), Resampled(12, 8));
    ::SendMessageW(control, ICM_SETZOOM, 200, 0);
    EXPECT_EQ(Saved(request), decoded) << "twice in both directions is not applied";

    // Fitted into 48 x 16: 200 % across, 100 % down; only that ratio is applied.
    ::SendMessageW(control, ICM_SETZOOM, 100, 0);
    ::SendMessageW(control, ICM_SETSCALEMODE, FitMode, 0);
    ::SetWindowPos(control, nullptr, 0, 0, 48, 16, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_EQ(Saved(request), Resampled(48, 16));

    // The picture's own bytes (what SVG asks of a raster picture) cannot be written at another size.
    const SaveOutcome own = Send(control, SaveRequest(IC_FORMAT_SVG, IC_SAVE_EMBED | IC_SAVE_DISPLAYED));
    EXPECT_EQ(own.result, 0);
    EXPECT_EQ(own.code, 0x030508u);
}

TEST_F(SaveSizes, AClipRectangleCropsTheRasterToTheVisiblePart) {
    // A quarter of the target cut off at the left, a quarter at the top.
    const RECT target{0, 0, 240, 160}, clip{60, 40, 300, 200};
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    request.clip = reinterpret_cast<ULONGLONG>(&clip);
    const Pixels cropped = Saved(request);
    ASSERT_EQ(cropped.width, 18);
    ASSERT_EQ(cropped.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 18; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(cropped.bgr[(y * 18 + x) * 3 + c], decoded.bgr[((y + 4) * 24 + x + 6) * 3 + c]) << x << "," << y;

    const SaveOutcome own = Send(control, [&] {
        ICSaveRequest r = SaveRequest(IC_FORMAT_SVG, IC_SAVE_EMBED);
        r.target = reinterpret_cast<ULONGLONG>(&target);
        r.clip = reinterpret_cast<ULONGLONG>(&clip);
        return r;
    }());
    EXPECT_EQ(own.result, 0);
    EXPECT_EQ(own.code, 0x030508u);
}

TEST_F(SaveSizes, ADrawingIsRasterisedAtItsBoundsAndReducedToTheOutputResolution) {
    HWND drawing = HoldingBytes(PlaceableWmf(RecordedWmf(), 40, 30, 96));
    struct Case {
        WORD resolution;
        int width, height;
    } cases[] = {{0, 40, 30}, {48, 20, 15}, {192, 40, 30}};
    for (const Case& c : cases) {
        ICSaveRequest request = SaveRequest(IC_FORMAT_BMP, IC_SAVE_EMBED);
        request.resolution = c.resolution;
        const auto bmp = PrepareAndCopy(drawing, request);
        ASSERT_GT(bmp.size(), 26u);
        std::int32_t size[2];
        std::memcpy(size, &bmp[18], sizeof size);
        EXPECT_EQ(size[0], c.width) << c.resolution;
        EXPECT_EQ(std::abs(size[1]), c.height) << c.resolution;
    }
}

} // namespace
} // namespace wk::qzic::test
