// A picture that the decoded-bitmap budget could not keep is painted smaller straight from the
// imaging component's frame, read in bands into the scaler: the painted pixels, byte for byte,
// are those of the full-size decode resampled, and no full-size bitmap is left behind.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "image/load_pipeline.h"
#include "include/qz34_ic.h"
#include "tests/win/support/bmp_file.h"
#include "win/raster/dib.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

COLORREF Photo(int x, int y) {
    return RGB((x * 7 + y * 3) % 256, (x * x + y * 5) % 256, (255 - y * 2 + x) % 256);
}

// The same picture as a 32-bit BMP, which the component reads as 32bppBGR and converts.
std::vector<std::uint8_t> Bmp32(int width, int height) {
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(width) * height * 4);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfSize = static_cast<DWORD>(file.size());
    header.bfOffBits = 54;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biXPelsPerMeter = info.biYPelsPerMeter = 3780;
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, &info, sizeof info);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = file.data() + 54 + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
            const COLORREF c = Photo(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return file;
}

std::vector<std::uint8_t> CorpusFile(const char* name) {
    std::ifstream in(std::string(QZIC_PAINT_CORPUS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
    const char* name;
    std::vector<std::uint8_t> (*file)();
    int zoom;
    bool banded; // read in bands; else the whole frame must be decoded (a palette)
};

std::vector<std::uint8_t> Bmp24Large() { return BmpFile(700, 613, 96, Photo); }
std::vector<std::uint8_t> Bmp24Wide() { return BmpFile(2000, 90, 96, Photo); }
std::vector<std::uint8_t> Bmp32Large() { return Bmp32(700, 613); }
// A file whose pixels end part-way: the decoder fails, or reads what is there, in the middle.
std::vector<std::uint8_t> Bmp24CutShort() {
    std::vector<std::uint8_t> file = Bmp24Large();
    file.resize(file.size() * 3 / 5);
    return file;
}
std::vector<std::uint8_t> Png() { return CorpusFile("photo.png"); }
std::vector<std::uint8_t> Jpeg() { return CorpusFile("photo.jpg"); }
std::vector<std::uint8_t> Gif() { return CorpusFile("palette.gif"); }
// The own TIFF decoder's strips, in bands into the same scaler.
std::vector<std::uint8_t> TiffLzw() { return CorpusFile("large-lzw.tif"); }
std::vector<std::uint8_t> TiffPackBits() { return CorpusFile("large-packbits.tif"); }
std::vector<std::uint8_t> TiffWide() { return CorpusFile("wide-lzw.tif"); }
std::vector<std::uint8_t> TiffG4() { return CorpusFile("large-g4.tif"); }
// The coded page is broken part-way: the load's trial decode refuses it, so the imaging component
// reads it, whole, as a two-colour palette picture. (The own decoder cannot fail half-way at a
// paint but for memory: the allocation-failure sweep covers that, the native tests every code.)
std::vector<std::uint8_t> TiffG4CutShort() {
    std::vector<std::uint8_t> file = TiffG4();
    // Pillow writes the IFD after the strip, which starts at offset 8: cut the strip's data in
    // the middle and leave the IFD in place.
    std::vector<std::uint8_t> cut = file;
    const std::size_t from = 8 + (file.size() - 8) / 4, to = 8 + (file.size() - 8) / 3;
    std::fill(cut.begin() + static_cast<std::ptrdiff_t>(from), cut.begin() + static_cast<std::ptrdiff_t>(to), 0);
    return cut;
}

// Pictures of more than one band (700 × 613 is over a megabyte in 24 bits), at odd ratios, at
// a whole ratio, down to a one-row target; the corpus photographs through their own decoders.
const Case cases[] = {
    {"bmp24 at 37 %", Bmp24Large, 37, true},
    {"bmp24 at 50 %", Bmp24Large, 50, true},
    {"bmp24 at 71 %", Bmp24Large, 71, true},
    {"bmp24 to one row", Bmp24Wide, 1, true},
    {"bmp32 at 37 %", Bmp32Large, 37, true},
    {"bmp32 at 93 %", Bmp32Large, 93, true},
    {"png at 61 %", Png, 61, true},
    {"jpeg at 43 %", Jpeg, 43, true},
    {"gif at 61 %", Gif, 61, false},
    {"bmp24 cut short", Bmp24CutShort, 37, true},
    {"tiff lzw at 37 %", TiffLzw, 37, true},
    {"tiff lzw at 93 %", TiffLzw, 93, true},
    {"tiff packbits at 71 %", TiffPackBits, 71, true},
    {"tiff to one row", TiffWide, 1, true},
    {"tiff g4 at 29 %", TiffG4, 29, true},
    {"tiff g4 at 50 %", TiffG4, 50, true},
    {"tiff g4 broken half-way", TiffG4CutShort, 29, false},
};

class ReducedDecodeTest : public PaintTest {
protected:
    struct Painted {
        std::vector<std::uint8_t> display; // the display bitmap's rows
        std::unique_ptr<Canvas> canvas;
        bool decoded = false;
        std::uint64_t decodes = 0, evictions = 0;
        std::uint32_t error = 0; // the code the paint reported, if any
    };

    // A control of its own showing the picture at the case's zoom.
    // Whole: the decoded bitmap is built first, so the paint resamples it.
    Painted Paint(const Case& c, UINT id, bool whole) {
        const HWND made = CreateControl(id, RECT{0, 0, 720, 640});
        ImageControl& object = ObjectOf(made);
        const std::vector<std::uint8_t> file = c.file();
        EXPECT_FALSE(file.empty()) << c.name;
        DecodeFromMemory(object.image, PictureWindow{}, Bytes{file.data(), file.size()});
        object.zoom = c.zoom;
        if (whole) {
            try {
                const DecodedBitmapUse decoded(object.image, DecodedKeep::Cached);
            } catch (...) {
                // A picture that cannot be decoded reports it at the paint, as the other path does.
            }
        }
        parent.ClearNotices();
        const DecodedBudgetCounts before = DecodedBudgetNow();
        Painted out;
        out.canvas = std::make_unique<Canvas>(720, 640);
        ::SendMessageW(made, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(out.canvas->dc()), PRF_CLIENT);
        out.decodes = DecodedBudgetNow().decodes - before.decodes;
        out.evictions = DecodedBudgetNow().evictions - before.evictions;
        if (!parent.notices().empty()) out.error = ::GetICErrorCode();
        const RasterPart& raster = object.image.raster();
        out.decoded = static_cast<bool>(raster.decoded);
        if (raster.display) {
            const RasterView pixels = PixelsOf(raster.display.get());
            for (std::int32_t y = 0; y < pixels.height; ++y)
                out.display.insert(out.display.end(), pixels.Row(y), pixels.Row(y) + pixels.width * 3);
        }
        ::DestroyWindow(made);
        return out;
    }
};

TEST_F(ReducedDecodeTest, PaintsTheFullDecodesPixelsWithoutTheFullSizeBitmap) {
    UINT id = 10;
    for (const Case& c : cases) {
        Painted whole, reduced, first;
        {
            const BudgetScope ample(std::uint64_t{1} << 40); // also in the tiny-budget run
            whole = Paint(c, ++id, true);
            // The first view with room in the budget: read in bands too, unless a decoded bitmap
            // is there already (the own TIFF decoder's trial decode at load).
            first = Paint(c, ++id, false);
        }
        EXPECT_EQ(first.error, whole.error) << c.name;
        EXPECT_TRUE(first.display == whole.display) << c.name << ": first view differs";
        EXPECT_EQ(first.canvas->Differences(*whole.canvas), 0) << c.name;
        {
            const BudgetScope tiny(1);
            reduced = Paint(c, ++id, false);
        }
        // The same outcome: the same pixels, or the same failure with nothing drawn.
        EXPECT_EQ(reduced.error, whole.error) << c.name;
        EXPECT_TRUE(reduced.display == whole.display) << c.name << ": display bitmaps differ";
        EXPECT_EQ(reduced.canvas->Differences(*whole.canvas), 0) << c.name;
        EXPECT_FALSE(reduced.decoded) << c.name;
        if (whole.error != 0) {
            EXPECT_TRUE(reduced.display.empty()) << c.name << ": a failed decode left a display bitmap";
            continue;
        }
        ASSERT_TRUE(whole.decoded) << c.name << ": the default budget keeps the decoded bitmap";
        ASSERT_FALSE(whole.display.empty()) << c.name;
        // Read in bands, no full-size bitmap was made; otherwise it was made and dropped at once.
        EXPECT_EQ(reduced.decodes, 1u) << c.name;
        EXPECT_EQ(reduced.evictions, c.banded ? 0u : 1u) << c.name;
    }
}

} // namespace
} // namespace wk::qzic::test
