// Messages 1224, 2028 and 2033: drawing into the host's screen, printer and metafile DCs, and the
// comment records that bracket the picture in enhanced metafiles.
#include "tests/win/support/metafile_records.h"
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "base/exception.h"
#include "control/paint_comments.h"
#include "control/paint_device.h"
#include "image/content_metafile.h"
#include "formats/metafile/wmf_builders.h"

#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

using Tags = std::vector<std::string>;

// A 16 × 16 picture of four solid quadrants, whose centres survive any smoothing stretch.
constexpr int PictureSide = 16;
COLORREF QuadrantColour(int right, int bottom) {
    static constexpr COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    return colours[bottom * 2 + right];
}
COLORREF Quadrants(int x, int y) { return QuadrantColour(x >= PictureSide / 2, y >= PictureSide / 2); }

class HostDrawTest : public PaintTest {
protected:
    LRESULT Draw(UINT message, HDC dc, const RECT* rect) {
        return ::SendMessageW(window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(rect));
    }
    // Records what the message draws into a new EMF.
    UniqueEnhMetafile EmfOf(UINT message, RECT rect) {
        const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(Draw(message, dc, &rect), 1);
        return UniqueEnhMetafile(::CloseEnhMetaFile(dc));
    }
    Tags DrawnIntoEmf(UINT message, RECT rect) { return PictureRecords(EmfOf(message, rect).get()); }
    Tags DrawnIntoWmf(UINT message, RECT rect) {
        const HDC dc = ::CreateMetaFileW(nullptr);
        EXPECT_EQ(Draw(message, dc, &rect), 1);
        const UniqueMetafile wmf(::CloseMetaFile(dc));
        return PictureRecords(wmf.get());
    }
};

TEST_F(HostDrawTest, EmptyControlReturnsOneAndDrawsNothing) {
    Canvas canvas(60, 60);
    const RECT rect{0, 0, 60, 60};
    for (const UINT message : {ICM_DRAWZOOMED, ICM_DRAW}) {
        EXPECT_EQ(Draw(message, canvas.dc(), &rect), 1);
        EXPECT_EQ(Draw(message, nullptr, nullptr), 1);
    }
    EXPECT_EQ(canvas.Count(Magenta), 60 * 60);
    EXPECT_TRUE(parent.notices().empty());
}

TEST_F(HostDrawTest, MissingDcOrRectangleFailsWithItsCode) {
    GiveRaster(control(), PictureSide, PictureSide, 96, Quadrants);
    Canvas canvas(10, 10);
    const RECT rect{0, 0, 10, 10};
    for (const UINT message : {ICM_DRAWZOOMED, ICM_DRAW}) {
        EXPECT_EQ(Draw(message, canvas.dc(), nullptr), 0);
        EXPECT_EQ(::GetICErrorCode(), 0x030900u);
        EXPECT_EQ(Draw(message, nullptr, &rect), 0);
        EXPECT_EQ(::GetICErrorCode(), 0x030900u);
    }
    EXPECT_EQ(control().stateFlags & state::DrawForHost, 0u);
}

TEST_F(HostDrawTest, RasterIsStretchedIntoTheRectangle) {
    GiveRaster(control(), PictureSide, PictureSide, 96, Quadrants);
    control().zoom = 250;
    Canvas canvas(60, 60);
    const RECT rect{10, 20, 50, 60};
    ASSERT_EQ(Draw(ICM_DRAW, canvas.dc(), &rect), 1);
    EXPECT_EQ(canvas.Count(Magenta, RECT{0, 0, 60, 20}), 60 * 20);
    EXPECT_EQ(canvas.Count(Magenta, RECT{0, 20, 10, 60}), 10 * 40);
    // HALFTONE averages along the seams; the quadrant centres keep their colours.
    EXPECT_TRUE(Near(canvas.At(15, 25), QuadrantColour(0, 0))) << std::hex << canvas.At(15, 25);
    EXPECT_TRUE(Near(canvas.At(45, 25), QuadrantColour(1, 0))) << std::hex << canvas.At(45, 25);
    EXPECT_TRUE(Near(canvas.At(15, 55), QuadrantColour(0, 1))) << std::hex << canvas.At(15, 55);
    EXPECT_TRUE(Near(canvas.At(45, 55), QuadrantColour(1, 1))) << std::hex << canvas.At(45, 55);
    EXPECT_EQ(control().zoom, 250);
    EXPECT_EQ(control().stateFlags & state::DrawForHost, 0u);
}

// 2028 plays a metafile at its 100 % layout size from the viewport origin, whatever the rectangle;
// 1224 at the control's zoom.
TEST_F(HostDrawTest, MetafileLandsAtItsLayoutSizeFromTheViewportOrigin) {
    GiveWmf(control(), RecordWmf(96, 48, RECT{0, 0, 96, 48}), {0, 0, 96, 48}, 96);
    control().zoom = 50;
    struct Case {
        UINT message;
        int width, height;
    };
    for (const Case c : {Case{ICM_DRAW, 96, 48}, Case{ICM_DRAWZOOMED, 48, 24}}) {
        Canvas canvas(200, 200);
        ::SetViewportOrgEx(canvas.dc(), 30, 40, nullptr);
        const RECT ignored{0, 0, 10, 10};
        ASSERT_EQ(Draw(c.message, canvas.dc(), &ignored), 1);
        ::SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
        EXPECT_EQ(canvas.Count(Red), c.width * c.height) << c.message;
        EXPECT_EQ(canvas.Count(Red, RECT{30, 40, 30 + c.width, 40 + c.height}), c.width * c.height) << c.message;
    }
    EXPECT_EQ(control().zoom, 50);
}

TEST_F(HostDrawTest, EnhancedMetafileGetsTheBitmapBetweenCommentsOneAndTwo) {
    GiveRaster(control(), PictureSide, PictureSide, 96, Quadrants);
    const UniqueEnhMetafile emf = EmfOf(ICM_DRAWZOOMED, RECT{0, 0, 40, 40});
    EXPECT_EQ(PictureRecords(emf.get()), (Tags{"C1 v2 0", "StretchDIBits", "C2"}));
    Canvas played(40, 40);
    const RECT all{0, 0, 40, 40};
    ::PlayEnhMetaFile(played.dc(), emf.get(), &all);
    EXPECT_TRUE(Near(played.At(10, 10), QuadrantColour(0, 0))) << std::hex << played.At(10, 10);
    EXPECT_TRUE(Near(played.At(30, 30), QuadrantColour(1, 1))) << std::hex << played.At(30, 30);
}

TEST_F(HostDrawTest, EnhancedMetafileGetsAVectorPictureThroughOneBitmapBetweenComments) {
    GiveEmf(control(), RecordEmf(50, 50, RECT{0, 0, 25, 50}), {0, 0, 50, 50}, 96);
    const Tags tags = DrawnIntoEmf(ICM_DRAW, RECT{0, 0, 50, 50});
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags.front(), "C1 v2 0");
    EXPECT_TRUE(tags[1] == "StretchDIBits" || tags[1] == "StretchBlt") << tags[1];
    EXPECT_EQ(tags.back(), "C2");
}

TEST_F(HostDrawTest, WindowsMetafileGetsTheBitmapWithoutComments) {
    GiveRaster(control(), PictureSide, PictureSide, 96, Quadrants);
    const Tags tags = DrawnIntoWmf(ICM_DRAWZOOMED, RECT{0, 0, 40, 40});
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_NE(tags[0], "Escape");
}

TEST_F(HostDrawTest, ResolutionLimitReducesTheRecordedBitmap) {
    GiveRaster(control(), 300, 150, 300, [](int x, int) { return x < 150 ? Red : Black; });
    const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    DrawRequest request;
    request.targetDC = dc;
    request.targetKind = OBJ_ENHMETADC;
    request.targetRect = RECT{0, 0, 96, 48};
    request.resolutionLimit = 100;
    request.commentValue = 0x12345;
    request.flags = request_flag::CommentVariant;
    RenderToDevice(control(), request);
    const UniqueEnhMetafile emf(::CloseEnhMetaFile(dc));
    EXPECT_EQ(PictureRecords(emf.get()), (Tags{"C1 v1 9029", "StretchDIBits", "C2"}));
    int recordedWidth = 0;
    ::EnumEnhMetaFile(
        nullptr, emf.get(),
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM out) -> int {
            if (record->iType == EMR_STRETCHDIBITS)
                *reinterpret_cast<int*>(out) = reinterpret_cast<const EMRSTRETCHDIBITS*>(record)->cxSrc;
            return 1;
        },
        &recordedWidth, nullptr);
    EXPECT_EQ(recordedWidth, 100);
    EXPECT_FALSE(Fields(control().image).raster.display);
}

std::vector<std::uint8_t> WmfBits(HMETAFILE wmf) {
    std::vector<std::uint8_t> bits(::GetMetaFileBitsEx(wmf, 0, nullptr));
    ::GetMetaFileBitsEx(wmf, static_cast<UINT>(bits.size()), bits.data());
    return bits;
}

// One StretchDIBits over the whole window: the analysis finds a single bitmap.
std::vector<std::uint8_t> RecordSingleBitmapWmf() {
    const HDC dc = ::CreateMetaFileW(nullptr);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, 64, 32, nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 4, 1, 24, BI_RGB, 8 * 4 * 3}; // Wine records only biSizeImage bytes
    std::vector<std::uint8_t> pixels(8 * 4 * 3, 0x80);
    ::StretchDIBits(dc, 0, 0, 64, 32, 0, 0, 8, 4, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    const UniqueMetafile wmf(::CloseMetaFile(dc));
    return WmfBits(wmf.get());
}

// A metafile drawn by 2033 into a memory DC goes through an off-screen bitmap of the rectangle's
// size: the picture fills the rectangle, whatever its own size.
TEST_F(HostDrawTest, FrameMessageStretchesAMetafileIntoTheRectangle) {
    GiveWmf(control(), RecordWmf(40, 40, RECT{0, 0, 20, 40}), {0, 0, 40, 40}, 96);
    Canvas canvas(200, 100);
    const RECT rect{10, 10, 110, 60};
    EXPECT_EQ(Draw(ICM_DRAWFRAME, canvas.dc(), &rect), 0);
    EXPECT_EQ(canvas.Count(Red, RECT{10, 10, 59, 60}), 49 * 50);
    EXPECT_EQ(canvas.Count(WindowColour(), RECT{61, 10, 110, 60}), 49 * 50);
    EXPECT_EQ(canvas.Count(Magenta, RECT{0, 0, 200, 10}), 200 * 10);
    EXPECT_EQ(canvas.Count(Magenta, RECT{110, 10, 200, 100}), 90 * 90);
    EXPECT_TRUE(parent.notices().empty());
}

TEST_F(HostDrawTest, SingleBitmapWmfGoesIntoAnEmfAsItsOwnBitmapWithoutComments) {
    std::vector<std::uint8_t> bits = RecordSingleBitmapWmf();
    LoadWmfBytes(control().image, bits);
    ASSERT_TRUE(Fields(control().image).analysis.kind & SingleBitmapWmf);
    EXPECT_EQ(DrawnIntoEmf(ICM_DRAW, RECT{0, 0, 64, 32}), (Tags{"StretchDIBits"}));
}

TEST_F(HostDrawTest, BlankTemplateFillsTheTargetWithItsBackground) {
    constexpr COLORREF background = RGB(10, 200, 30);
    auto bits = BlankWmfTemplate(40, 20, background);
    LoadWmfBytes(control().image, bits);
    ASSERT_TRUE(Fields(control().image).analysis.kind & BlankWmfTemplateKind);
    EXPECT_EQ(DrawnIntoEmf(ICM_DRAWZOOMED, RECT{0, 0, 40, 20}), (Tags{"ExtTextOut"}));

    Canvas canvas(100, 200);
    const RECT rect{10, 10, 50, 30};
    EXPECT_EQ(Draw(ICM_DRAWFRAME, canvas.dc(), &rect), 0);
    EXPECT_EQ(canvas.Count(background, rect), 40 * 20);
    EXPECT_EQ(canvas.Count(Magenta), 100 * 200 - 40 * 20);
}

TEST(RecordBitmap, RefusesABitmapWithoutPixelMemory) {
    const UniqueBitmap ddb(::CreateBitmap(4, 4, 1, 32, nullptr));
    const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    try {
        RecordBitmap(dc, ddb.get(), RECT{0, 0, 4, 4}, false, 0);
        ADD_FAILURE() << "no exception";
    } catch (const wk::exception& e) {
        EXPECT_EQ(e.code, 0x03030F01u);
    }
    const UniqueEnhMetafile emf(::CloseEnhMetaFile(dc));
    EXPECT_TRUE(PictureRecords(emf.get()).empty());
}

struct CommentCase {
    std::uint32_t type;
    bool variant;
    std::int32_t value;
    std::vector<std::uint8_t> bytes;
};

TEST(CommentRecords, BytesByType) {
    const RECT rect{1, -2, 0x01020304, 4};
    const CommentCase cases[] = {
        {1, true, 0x7FFF0102, {0x5A, 0x51, 0, 0, 1, 0, 0, 0, 1, 0, 0x02, 0x01}},
        {1, false, 7, {0x5A, 0x51, 0, 0, 1, 0, 0, 0, 2, 0, 7, 0}},
        {2, true, 9, {0x5A, 0x51, 0, 0, 2, 0, 0, 0}},
        {10, false, 0, {0x5A, 0x51, 0, 0, 10, 0, 0, 0, 1,    0,    0,    0, 0xFE, 0xFF, 0xFF, 0xFF,
                        4,    3,    2, 1, 4,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {11, false, 0, {0x5A, 0x51, 0, 0, 11, 0, 0, 0}},
        {3, true, 5, {}},
    };
    for (const CommentCase& c : cases)
        EXPECT_EQ(CommentBytes(c.type, rect, c.variant, c.value), c.bytes) << "type " << c.type;
}

// 2033 draws the placeholder frame in placeholder mode, else the picture through the device
// renderer, into the window's own DC when the host gives none.
TEST_F(HostDrawTest, FrameMessageDrawsThePictureOrThePlaceholder) {
    GiveRaster(control(), PictureSide, PictureSide, 96, Quadrants);
    Canvas canvas(100, 200);
    EXPECT_EQ(Draw(ICM_DRAWFRAME, canvas.dc(), nullptr), 0);
    EXPECT_TRUE(Near(canvas.At(25, 50), QuadrantColour(0, 0))) << std::hex << canvas.At(25, 50);
    EXPECT_TRUE(Near(canvas.At(75, 150), QuadrantColour(1, 1))) << std::hex << canvas.At(75, 150);
    EXPECT_EQ(Fields(control().image).raster.displayWidth, 100);

    ::SendMessageW(window, ICM_SETSTYLE, 0x0020, 0);
    Canvas placeholder(100, 200);
    EXPECT_EQ(Draw(ICM_DRAWFRAME, placeholder.dc(), nullptr), 0);
    EXPECT_EQ(placeholder.At(50, 100), RGB(192, 192, 192));
    EXPECT_EQ(placeholder.At(0, 0), Black);
    EXPECT_EQ(Draw(ICM_DRAWFRAME, nullptr, nullptr), 0);
    EXPECT_TRUE(parent.notices().empty());
}

} // namespace
} // namespace wk::qzic::test
