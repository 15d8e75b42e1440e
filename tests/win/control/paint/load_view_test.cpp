// A picture is decoded, at load, straight into the view the window shows when that is smaller
// than the picture: a TIFF by the own decoder, the other formats from the imaging component's
// frame that the load measures. No full-size bitmap exists, the first paint is a blit, and its
// pixels, byte for byte, are those of the load that keeps the full-size bitmap and the paint that
// resamples it. A page flip shown smaller streams the same way; a paint at the picture's own size
// builds the full-size bitmap then.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include "control/paint_image.h"
#include "image/load_pipeline.h"
#include "image/pages.h"
#include "include/qz34_ic.h"
#include "win/raster/dib.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

std::vector<std::uint8_t> CorpusFile(const char* name) {
    std::ifstream in(std::string(QZIC_PAINT_CORPUS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the window shows the picture when it is loaded: the zoom, fitted to the window or not; the
// zoom at which the picture is shown at its own size. The corpus pictures are 96 dpi but for two.
struct View {
    const char* name;
    const char* file;
    int zoom;
    bool fit;
    bool streamed; // shown smaller than the picture, so loaded straight into the view
    int fullZoom = 100;
    bool broken = false; // the paint fails, whichever way the picture was loaded
};

const View views[] = {
    {"g4 at 29 %", "large-g4.tif", 29, false, true},
    {"g4 at 50 %", "large-g4.tif", 50, false, true},
    {"g4 of 300 dpi at 100 %", "large-g4-300dpi.tif", 100, false, true, 313},
    {"g4 of 300 dpi at 150 %", "large-g4-300dpi.tif", 150, false, true, 313},
    {"g4 fitted", "large-g4.tif", 100, true, true},
    {"lzw at 37 %", "large-lzw.tif", 37, false, true},
    {"lzw at 93 %", "large-lzw.tif", 93, false, true},
    {"lzw of 150 dpi at 100 %", "large-lzw-150dpi.tif", 100, false, true, 157},
    {"lzw of 150 dpi at 200 %", "large-lzw-150dpi.tif", 200, false, false, 157}, // 128 %: the full bitmap, as before
    {"lzw fitted", "large-lzw.tif", 100, true, false}, // 720 × 640 is wider than the picture
    {"packbits at 100 %", "large-packbits.tif", 100, false, false},
    {"lzw to one row", "wide-lzw.tif", 1, false, true},
    // The trial decode fails part-way: the imaging component takes the page, and the load leaves
    // no view behind.
    {"g4 broken half-way", "large-g4-cut.tif", 29, false, false},
    // Through the imaging component.
    {"png at 37 %", "large.png", 37, false, true},
    {"png at 100 %", "large.png", 100, false, false},
    {"jpeg at 43 %", "large.jpg", 43, false, true},
    {"bmp at 71 %", "large.bmp", 71, false, true},
    {"bmp fitted", "large.bmp", 100, true, false}, // 720 × 640 is wider than the picture
    // The load's read of the view fails part-way: no view is left, and the paint reads the frame
    // again and reports the failure, as it does without a view.
    {"bmp cut short", "large-cut.bmp", 71, false, false, 100, true},
    {"gif at 61 %", "palette.gif", 61, false, false}, // a palette: the whole frame at once
};

bool IsTiff(const View& view) { return std::string(view.file).ends_with(".tif"); }

// The controls of a test are destroyed with the fixture's parent window.

// large-g4.tif with the middle of its strip zeroed (Pillow writes the IFD after the strip, which
// starts at offset 8).
std::vector<std::uint8_t> FileOf(const View& view) {
    // The pixels end part-way through the rows.
    if (std::string(view.file) == "large-cut.bmp") {
        std::vector<std::uint8_t> file = CorpusFile("large.bmp");
        file.resize(file.size() * 3 / 5);
        return file;
    }
    if (std::string(view.file) != "large-g4-cut.tif") return CorpusFile(view.file);
    std::vector<std::uint8_t> file = CorpusFile("large-g4.tif");
    const std::size_t from = 8 + (file.size() - 8) / 4, to = 8 + (file.size() - 8) / 3;
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(to), 0);
    return file;
}

struct Painted {
    std::vector<std::uint8_t> display; // the display bitmap's rows
    std::unique_ptr<Canvas> canvas;
    std::uint64_t decodes = 0, resamples = 0;
    bool decoded = false;
    std::uint32_t error = 0;
};

class LoadViewTest : public PaintTest {
protected:
    HWND Control(const View& view) {
        const HWND made = CreateControl(++id, RECT{0, 0, 720, 640});
        if (view.fit) ::SendMessageW(made, ICM_SETSCALEMODE, 0x8000, 0);
        ::SendMessageW(made, ICM_SETZOOM, static_cast<WPARAM>(view.zoom), 0);
        return made;
    }
    // The picture as a load that keeps its full-size bitmap leaves it (no layout to decode for).
    HWND LoadedWhole(const View& view, const std::vector<std::uint8_t>& file) {
        const HWND made = Control(view);
        DecodeFromMemory(ObjectOf(made).image, PictureWindow{}, Bytes{file.data(), file.size()});
        return made;
    }
    HWND LoadedForItsView(const View& view, const std::vector<std::uint8_t>& file) {
        const HWND made = Control(view);
        EXPECT_EQ(LoadBytes(made, file), 1) << view.name;
        return made;
    }
    static Painted Paint(HWND control, bool broken = false) {
        Painted out;
        out.canvas = std::make_unique<Canvas>(720, 640);
        const DecodedBudgetCounts before = DecodedBudgetNow();
        const std::uint64_t resamples = DisplayResampleCount();
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(out.canvas->dc()), PRF_CLIENT);
        out.error = ::GetICErrorCode();
        EXPECT_EQ(out.error != 0, broken) << out.error;
        out.decodes = DecodedBudgetNow().decodes - before.decodes;
        out.resamples = DisplayResampleCount() - resamples;
        const RasterPart& raster = ObjectOf(control).image.raster();
        out.decoded = static_cast<bool>(raster.decoded);
        if (raster.display) {
            const RasterView pixels = PixelsOf(raster.display.get());
            for (std::int32_t y = 0; y < pixels.height; ++y)
                out.display.insert(out.display.end(), pixels.Row(y), pixels.Row(y) + pixels.width * 3);
        }
        return out;
    }
    static void ExpectSame(const Painted& streamed, const Painted& whole, const std::string& at) {
        EXPECT_TRUE(streamed.display == whole.display) << at << ": display bitmaps differ";
        EXPECT_EQ(streamed.error, whole.error) << at;
        EXPECT_EQ(streamed.canvas->Differences(*whole.canvas), 0) << at;
    }
    // Loaded for its view: no full-size bitmap, the view ready at the layout's size.
    static void ExpectViewOnly(HWND control, const std::string& at, bool tiff = true) {
        const ImageContent& image = ObjectOf(control).image;
        EXPECT_FALSE(image.raster().decoded) << at;
        EXPECT_TRUE(image.raster().display) << at;
        EXPECT_EQ(static_cast<bool>(image.flags() & image_state::OwnTiffDecoded), tiff) << at;
    }
    UINT id = 10;
};

TEST_F(LoadViewTest, TheFirstPaintIsABlitOfTheFullDecodesPixels) {
    const BudgetScope ample(std::uint64_t{1} << 40); // also in the tiny-budget run
    for (const View& view : views) {
        const std::vector<std::uint8_t> file = FileOf(view);
        ASSERT_FALSE(file.empty()) << view.name;
        const HWND whole = LoadedWhole(view, file);
        const HWND streamed = LoadedForItsView(view, file);
        const struct Both {
            HWND a, b;
            ~Both() {
                ::DestroyWindow(a);
                ::DestroyWindow(b);
            }
        } destroyed{whole, streamed}; // each case's bitmaps go before the next case's
        const ImageContent& image = ObjectOf(streamed).image;
        if (view.streamed) {
            ExpectViewOnly(streamed, view.name, IsTiff(view));
        } else {
            EXPECT_FALSE(image.raster().display) << view.name << ": no view, or none half-made";
            EXPECT_EQ(static_cast<bool>(image.raster().decoded), static_cast<bool>(ObjectOf(whole).image.raster().decoded))
                << view.name;
        }
        const Painted reference = Paint(whole, view.broken);
        ASSERT_FALSE(reference.display.empty() && view.streamed) << view.name;
        const Painted first = Paint(streamed, view.broken);
        ExpectSame(first, reference, view.name);
        if (view.streamed) {
            EXPECT_EQ(first.decodes, 0u) << view.name << ": the first paint decodes nothing";
            EXPECT_EQ(first.resamples, 0u) << view.name << ": the first paint scales nothing";
            EXPECT_FALSE(first.decoded) << view.name;
        }
        const Painted again = Paint(streamed); // a failure is reported once
        if (!view.broken) {
            EXPECT_EQ(again.decodes + again.resamples, 0u) << view.name;
        }
        if (view.fit || view.broken) continue;
        // At the picture's own size the full-size bitmap is built, and shows the same pixels.
        for (const HWND control : {whole, streamed})
            ::SendMessageW(control, ICM_SETZOOM, static_cast<WPARAM>(view.fullZoom), 0);
        const Painted full = Paint(streamed);
        EXPECT_EQ(full.canvas->Differences(*Paint(whole).canvas), 0) << view.name << " at its own size";
        EXPECT_TRUE(full.decoded) << view.name << " at its own size";
        if (view.streamed) {
            EXPECT_EQ(full.decodes, 1u) << view.name << " at its own size";
        }
    }
}

// The host sets the zoom after the load, before any paint: the view the load made was never
// shown, so the paint is still the first view and is read in bands, not from a full-size bitmap.
TEST_F(LoadViewTest, AViewNoPaintShowedLeavesTheFirstPaintStreamed) {
    const BudgetScope ample(std::uint64_t{1} << 40);
    const View view = views[0];
    const std::vector<std::uint8_t> file = FileOf(view);
    const HWND whole = LoadedWhole(view, file);
    const HWND streamed = LoadedForItsView(view, file);
    ExpectViewOnly(streamed, view.name);
    for (const HWND control : {whole, streamed}) ::SendMessageW(control, ICM_SETZOOM, 41, 0);
    const Painted first = Paint(streamed);
    ExpectSame(first, Paint(whole), "at 41 %");
    EXPECT_FALSE(first.decoded);
    EXPECT_EQ(first.decodes, 1u);
    // Seen once, a paint at a third size takes the full-size bitmap, as for any second size.
    for (const HWND control : {whole, streamed}) ::SendMessageW(control, ICM_SETZOOM, 33, 0);
    const Painted second = Paint(streamed);
    ExpectSame(second, Paint(whole), "at 33 %");
    EXPECT_TRUE(second.decoded);
}

// Turning the pages of a fax shown smaller: each page is decoded straight into its view, into
// the last page's view when it has the same size, and paints as the full-size decode would.
TEST_F(LoadViewTest, APageFlipShownSmallerStreamsIntoTheLastPagesView) {
    const BudgetScope ample(std::uint64_t{1} << 40);
    const View view{"pages", "pages-g4.tif", 29, false, true};
    const std::vector<std::uint8_t> file = FileOf(view);
    ASSERT_FALSE(file.empty());
    const HWND whole = LoadedWhole(view, file);
    const HWND streamed = LoadedForItsView(view, file);
    ASSERT_EQ(::SendMessageW(streamed, ICM_GETPAGECOUNT, 0, 0), 3);
    for (const WPARAM page : {WPARAM{1}, WPARAM{2}, WPARAM{0}}) {
        const std::string at = "page " + std::to_string(page);
        const HBITMAP last = ObjectOf(streamed).image.raster().display.get();
        const std::int32_t lastWidth = ObjectOf(streamed).image.raster().width;
        ASSERT_EQ(::SendMessageW(streamed, ICM_SELECTPAGE, page, 0), 1) << at;
        SelectPage(ObjectOf(whole).image, PictureWindow{}, static_cast<std::uint32_t>(page));
        ExpectViewOnly(streamed, at);
        const RasterPart& raster = ObjectOf(streamed).image.raster();
        EXPECT_EQ(raster.display.get() == last, raster.width == lastWidth) << at << ": the last view is reused";
        const Painted shown = Paint(streamed);
        ExpectSame(shown, Paint(whole), at);
        EXPECT_EQ(shown.decodes + shown.resamples, 0u) << at;
    }
    // Writing every page again (another format than the file's) takes each page whole, and
    // shows the page shown before in its view again.
    ICSaveRequest save{};
    save.size = sizeof save;
    save.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    save.format = IC_FORMAT_PNG;
    save.flags = IC_SAVE_ALL_PAGES;
    ASSERT_EQ(::SendMessageW(streamed, ICM_SELECTPAGE, 1, 0), 1);
    ASSERT_EQ(::SendMessageW(streamed, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&save)), 1);
    EXPECT_GT(save.length, 0u);
    EXPECT_EQ(::SendMessageW(streamed, ICM_GETPAGE, 0, 0), 1);
    ExpectViewOnly(streamed, "after the save");
    const Painted after = Paint(streamed);
    SelectPage(ObjectOf(whole).image, PictureWindow{}, 1);
    ExpectSame(after, Paint(whole), "after the save");
}

// The window's own paint measures with the window's DPI, as the load does: at the host's DPI the
// load's view is the one the window paints, and the paint decodes and scales nothing.
TEST_F(LoadViewTest, TheWindowsOwnPaintAtTheHostsDpiIsABlit) {
    const BudgetScope ample(std::uint64_t{1} << 40);
    const View view{"g4 at 50 %", "large-g4.tif", 50, false, true};
    const std::vector<std::uint8_t> file = FileOf(view);
    ::ShowWindow(parent.get(), SW_SHOWNOACTIVATE);
    for (const int dpi : {72, 144}) {
        const std::string at = "at " + std::to_string(dpi) + " dpi";
        const HWND control = Control(view);
        ::SendMessageW(control, ICM_SETDPIOVERRIDE, static_cast<WPARAM>(dpi), 0);
        ASSERT_EQ(LoadBytes(control, file), 1) << at;
        ExpectViewOnly(control, at);
        const RasterPart& raster = ObjectOf(control).image.raster();
        EXPECT_EQ(raster.displayWidth, MulDiv(1240, dpi * 50, 96 * 100)) << at;
        EXPECT_EQ(raster.displayHeight, MulDiv(1754, dpi * 50, 96 * 100)) << at;
        const DecodedBudgetCounts before = DecodedBudgetNow();
        const std::uint64_t resamples = DisplayResampleCount();
        ::ShowWindow(control, SW_SHOWNOACTIVATE);
        ::InvalidateRect(control, nullptr, TRUE);
        ::UpdateWindow(control);
        EXPECT_EQ(::GetICErrorCode(), 0u) << at;
        EXPECT_EQ(DecodedBudgetNow().decodes - before.decodes, 0u) << at;
        EXPECT_EQ(DisplayResampleCount() - resamples, 0u) << at;
        EXPECT_FALSE(raster.decoded) << at;
    }
}

} // namespace
} // namespace wk::qzic::test
