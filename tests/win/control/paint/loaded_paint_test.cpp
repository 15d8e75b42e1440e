// What the control draws for pictures of every format, loaded through the load request: the
// lossless rasters against Pillow's decode pixel for pixel, the metafiles and SVG documents by
// where their filled shape lands.
#include "tests/win/support/loaded_picture_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/control_fixture.h"

#include <memory>

namespace wk::qzic::test {
namespace {

class LoadedPaint : public LoadedPictureTest {};

// The PPM that make_corpus.py wrote: 6 x 4 RGB.
std::vector<COLORREF> ReferencePixels() {
    const auto ppm = ReadCorpus(L"picture.ppm");
    const std::string header = "P6\n6 4\n255\n";
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    std::vector<COLORREF> pixels;
    for (std::size_t i = header.size(); i + 2 < ppm.size(); i += 3) pixels.push_back(RGB(ppm[i], ppm[i + 1], ppm[i + 2]));
    return pixels;
}

TEST_F(LoadedPaint, LosslessRastersShowTheReferenceDecode) {
    const std::wstring gif = CorpusPath(L"picture.gif");
    struct Case { const char* what; std::vector<std::uint8_t> bytes; };
    const Case cases[] = {
        {"tiled TIFF, read by the imaging component", ReadCorpus(L"tiled.tif")},
        {"TIFF, read by the own decoder", ReadCorpus(L"picture-96.tif")},
        {"transfer block by value", BlockByValue(ReadCorpus(L"picture.png"))},
        {"transfer block by reference", BlockByReference(gif)},
    };
    const auto reference = ReferencePixels();
    ASSERT_EQ(reference.size(), 24u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadAndPrint(c.bytes);
        ASSERT_EQ(width, 6);
        ASSERT_EQ(height, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas->At(x, y), reference[y * 6 + x]) << x << "," << y;
        ::DestroyWindow(control);
    }
}

TEST_F(LoadedPaint, MetafilesFillWhereTheirBoundsSay) {
    const COLORREF fill = RGB(0, 128, 255);
    // 40 x 30 units at 96 per inch: the rectangle spans 5..35 by 5..25 pixels.
    LoadAndPrint(PlaceableWmf(RecordedWmf(), 40, 30, 96));
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    EXPECT_EQ(canvas->At(20, 15), fill);
    EXPECT_EQ(canvas->At(8, 8), fill);
    EXPECT_EQ(canvas->At(2, 2), WindowColour());
    EXPECT_EQ(canvas->At(38, 28), WindowColour());
    EXPECT_GT(canvas->Count(fill), 25 * 15);
    ::DestroyWindow(control);

    // An EMF's frame is the drawing's own extent: the rectangle fills most of the picture.
    LoadAndPrint(RecordedEmf());
    ASSERT_GT(width, 10);
    EXPECT_EQ(canvas->At(width / 2, height / 2), fill);
    EXPECT_GT(canvas->Count(fill), width * height / 2);
}

TEST_F(LoadedPaint, SvgIsDrawnIntoItsBox) {
    LoadAndPrint(ReadCorpus(L"picture.svg"));
    ASSERT_EQ(width, 120);
    ASSERT_EQ(height, 80);
    EXPECT_EQ(canvas->Count(Magenta), 0) << "the control drew its whole client area";
    // The red rectangle covers the left half, the rest keeps the window colour.
    EXPECT_EQ(canvas->Count(Red, RECT{0, 0, 60, 80}), 60 * 80);
    EXPECT_EQ(canvas->Count(WindowColour(), RECT{60, 0, 120, 80}), 60 * 80);
}

} // namespace
} // namespace wk::qzic::test
