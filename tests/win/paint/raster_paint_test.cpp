// Raster pictures in the window: the decoded and display bitmap caches, the pixels that reach
// the screen against an independent decode of the same file, and the trim of hidden controls.
#include "tests/win/paint/paint_fixture.h"

#include "control/paint_image.h"
#include "formats/tiff/tiff_decoder.h"
#include "image/format_key.h"
#include "image/wic_decode.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

// Paints a control that holds a raster picture, then checks the pixels drawn and which bitmaps
// remain in control().image.raster. The cache tests pass generated Checker pictures through
// GiveRaster; the corpus tests pass a file's bytes through LoadPicture, paint with PrintClient and
// compare the canvas with a .ppm read by ReadPpm. DisplayResampleCount is a running total, so it
// is compared with a value taken before the paint. Size and zoom must be set before painting,
// since they decide whether a display bitmap is made.
COLORREF Checker(int x, int y) { return ((x / 3 + y / 3) % 2) ? RGB(200, 30, 90) : RGB(10, 220, 140); }

class RasterPaintTest : public PaintTest {};

TEST_F(RasterPaintTest, TwoPaintsAtAnUnchangedSizeResampleOnce) {
    GiveRaster(control(), 50, 25, 48, Checker); // 48 dpi: shown at twice its pixel size
    const std::uint64_t before = DisplayResampleCount();
    ShowAndPaint();
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
    ASSERT_TRUE(control().image.raster.display);
    EXPECT_EQ(control().image.raster.displayWidth, 100);
    EXPECT_EQ(control().image.raster.displayHeight, 50);
    const HGDIOBJ display = control().image.raster.display.get();

    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
    EXPECT_EQ(DisplayResampleCount() - before, 1u);
    EXPECT_EQ(control().image.raster.display.get(), display);

    // The width becomes 50 × 2 × 1.5 = 150, which no longer matches the display bitmap of 100, so
    // one more resample is due.
    control().zoom = 150;
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
    EXPECT_EQ(DisplayResampleCount() - before, 2u);
    EXPECT_EQ(control().image.raster.displayWidth, 150);
    EXPECT_TRUE(control().image.raster.decoded);
}

TEST_F(RasterPaintTest, AtItsOwnSizeThePictureIsBlittedWithoutADisplayBitmap) {
    GiveRaster(control(), 30, 20, 96, Checker);
    const std::uint64_t before = DisplayResampleCount();
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(DisplayResampleCount(), before);
    EXPECT_FALSE(control().image.raster.display);
    // These points take in both checker colours: (29, 19) gives 9 + 6 = 15, odd, while (13, 7)
    // gives 4 + 2 = 6, even.
    for (const POINT p : {POINT{0, 0}, POINT{29, 19}, POINT{13, 7}}) EXPECT_EQ(canvas.At(p.x, p.y), Checker(p.x, p.y));
    EXPECT_EQ(canvas.At(30, 0), WindowColour());
    EXPECT_EQ(canvas.At(0, 20), WindowColour());
}

TEST_F(RasterPaintTest, HiddenControlDropsItsDecodedBitmapVisibleOneKeepsIt) {
    GiveRaster(control(), 50, 25, 48, Checker);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    ASSERT_TRUE(control().image.raster.display);
    TrimCaches(control());
    EXPECT_FALSE(control().image.raster.decoded);
    EXPECT_FALSE(control().image.raster.display); // 100 × 50 is at least the picture's 50 × 25

    GiveRaster(control(), 50, 25, 48, Checker);
    ShowAndPaint();
    TrimCaches(control());
    EXPECT_TRUE(control().image.raster.decoded);
    EXPECT_TRUE(control().image.raster.display);
}

// --- pixels against an independent decoder -------------------------------------------------

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // Binary mode keeps the Windows runtime from turning CR LF into LF. A file that cannot be
    // opened yields an empty vector, which the test refuses.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels as red, green, blue bytes, top row first and without row padding, so pixel (2, 1) of a
// picture 50 wide starts at (50 + 2) × 3 = 156.
struct Reference {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Reference ReadPpm(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::istringstream header(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32)));
    std::string magic;
    int maximum = 0;
    Reference ref;
    header >> magic >> ref.width >> ref.height >> maximum;
    // One whitespace byte separates the maximum from the pixels. With P6, 50 25 and 255 on three
    // lines, extraction stops at offset 12 and the pixels start at 13. For an empty file tellg
    // gives -1, the sum wraps to 0, and the width stays 0 for the caller to refuse.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    ref.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    return ref;
}

// As the loader leaves a picture: the bytes, the format and what the decoder measured.
void LoadPicture(ImageControl& control, std::vector<std::uint8_t>& bytes, std::uint32_t format) {
    StoreEncodedBytes(control, bytes.data(), bytes.size());
    SetImageFormat(control, FormatKey::BuiltIn(format));
    RasterPart& raster = control.image.raster;
    if (format == FormatTiff) {
        tiff::ImageInfo info;
        std::span<std::uint8_t> own(raster.encoded.data(), static_cast<std::size_t>(raster.encoded.size()));
        // A failed ASSERT leaves only this helper; the test goes on and stops at its own width
        // check, because no size was stored here.
        ASSERT_EQ(tiff::ReadTiffInfo(own, info), tiff::Result::Ok);
        raster.width = static_cast<std::int32_t>(info.width);
        raster.height = static_cast<std::int32_t>(info.height);
        raster.resolution = info.dpi;
        control.stateFlags |= image_state::OwnTiffDecoded;
    } else {
        ReadFrameProperties(control, raster.encoded.data(), raster.encoded.size());
    }
}

struct FileCase {
    const char* file;
    std::uint32_t format;
};

class DecodedPixelsTest : public PaintTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DecodedPixelsTest, PrintClientShowsWhatTheReferenceDecoderReads) {
    const std::string base = std::string(QZIC_PAINT_CORPUS) + "/" + GetParam().file;
    std::vector<std::uint8_t> bytes = ReadBytes(base);
    ASSERT_FALSE(bytes.empty()) << base;
    // Only the part after the last dot is replaced, so photo.png and photo.bmp share photo.ppm.
    const Reference ref = ReadPpm(base.substr(0, base.rfind('.')) + ".ppm");
    ASSERT_GT(ref.width, 0);

    LoadPicture(control(), bytes, GetParam().format);
    ASSERT_EQ(control().image.raster.width, ref.width);
    ASSERT_EQ(control().image.raster.height, ref.height);
    Resize(ref.width + 7, ref.height + 5);
    Canvas canvas(ref.width + 7, ref.height + 5);
    PrintClient(canvas);
    EXPECT_TRUE(parent.notices().empty());
    // The exact comparison needs a one-to-one blit, as scaling would blend neighbouring pixels.
    EXPECT_FALSE(control().image.raster.display);

    int mismatches = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const std::uint8_t* p = &ref.rgb[(static_cast<std::size_t>(y) * ref.width + x) * 3];
            // The increment runs only for a differing pixel, so the total counts each mismatch
            // while just the first three are printed.
            if (canvas.At(x, y) != RGB(p[0], p[1], p[2]) && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.At(x, y) << " not "
                              << RGB(p[0], p[1], p[2]);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(canvas.At(ref.width, 0), WindowColour());
}

INSTANTIATE_TEST_SUITE_P(Corpus, DecodedPixelsTest,
                         ::testing::Values(FileCase{"rgb-lzw.tif", FormatTiff}, FileCase{"rgb-packbits.tif", FormatTiff},
                                           FileCase{"page-g4.tif", FormatTiff}, FileCase{"palette-raw.tif", FormatTiff},
                                           FileCase{"grey-lzw.tif", FormatTiff}, FileCase{"photo.png", FormatPng},
                                           FileCase{"photo.bmp", FormatBmp}, FileCase{"palette.gif", FormatGif}),
                         [](const auto& info) {
                             // GoogleTest needs distinct names made of letters, digits and
                             // underscores, so the extension stays in: photo_png beside photo_bmp.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

} // namespace
} // namespace wk::qzic::test
