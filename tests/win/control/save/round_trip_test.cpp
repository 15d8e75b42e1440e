// Every kind of picture saved in every writable format by the three ways a host takes a save:
// prepare plus copy-out, the file handle, and the reference file. The results go to the result
// folder with the control's own decoded pixels, where check_round_trip.py decodes them with
// Pillow and libtiff; metafile results are loaded into a second control and painted here, and
// the transfer blocks are read back through 1626 and 2027.
#include "image/wic_encode.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/save_fixture.h"
#include "tests/win/support/load_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

struct Source {
    const wchar_t* name;
    bool vector;
    bool svgAllowed; // SVG is written only from EMF and SVG pictures
};
const Source sources[] = {
    {L"picture.bmp", false, false}, {L"alpha.png", false, false}, {L"picture.jpg", false, false},
    {L"picture.gif", false, false}, {L"own.tif", false, false},   {L"deflate.tif", false, false},
    {L"grey.png", false, false},
    {L"drawing.wmf", true, false},  {L"drawing.emf", true, true}, {L"picture.svg", true, true},
};

struct Target {
    int format;
    const wchar_t* extension;
    bool metafile;
};
const Target targets[] = {
    {IC_FORMAT_BMP, L".bmp", false}, {IC_FORMAT_PNG, L".png", false},  {IC_FORMAT_JPEG, L".jpg", false},
    {IC_FORMAT_GIF, L".gif", false}, {IC_FORMAT_TIFF, L".tif", false}, {IC_FORMAT_WMF, L".wmf", true},
    {IC_FORMAT_EMF, L".emf", true},  {IC_FORMAT_SVG, L".svg", false},
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct Case {
    Source source;
    Target target;
};

// Every picture in every format it may be written in: SVG only from EMF and SVG pictures.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Source& source : sources)
        for (const Target& target : targets)
            if (target.format != IC_FORMAT_SVG || source.svgAllowed) cases.push_back({source, target});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = Narrow(std::wstring(info.param.source.name) + L"_as" + info.param.target.extension);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RoundTrip : public SaveTest, public ::testing::WithParamInterface<Case> {
protected:
    // The drawings join the corpus once: the plain and the budget run read it at the same time.
    void SetUp() override {
        KeepInCorpus(L"drawing.emf", RecordedEmf());
        KeepInCorpus(L"drawing.wmf", PlaceableWmf(RecordedWmf(), 40, 30, 96));
    }
    static void KeepInCorpus(const wchar_t* name, const std::vector<std::uint8_t>& bytes) {
        if (ReadWholeFile(SaveCorpus(name)) != bytes) WriteWholeFile(SaveCorpus(name), bytes);
    }

    // Which saves had to give the encoder another pixel format, written out after the last case.
    static void TearDownTestSuite() {
        std::printf("encoder mends:\n%s", mends.c_str());
        WriteWholeFile(ResultFolder() + L"\\mends.txt", std::vector<std::uint8_t>(mends.begin(), mends.end()));
    }

    // A 120 x 120 paint of the control.
    static void Paint(HWND control, Canvas& canvas) {
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
    }

    static inline std::string mends;
};

// Where a paint drew anything but the window colour and the canvas fill.
RECT PictureBox(const Canvas& canvas) {
    RECT box{canvas.width(), canvas.height(), 0, 0};
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const COLORREF c = canvas.At(x, y);
            if (c == WindowColour() || c == Magenta) continue;
            box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                   std::max<LONG>(box.bottom, y + 1)};
        }
    return box;
}

// The mean channel difference inside `box`: a metafile paint smooths edges (it is drawn at four
// times the size and reduced), so single pixels may differ a lot where the picture is the same.
double MeanDifference(const Canvas& a, const Canvas& b, const RECT& box) {
    double sum = 0;
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const COLORREF p = a.At(x, y), q = b.At(x, y);
            sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
                   std::abs(GetBValue(p) - GetBValue(q));
            count += 3;
        }
    return count ? sum / count : 255.0;
}

// The encoded file a by-value block carries.
std::vector<std::uint8_t> BlockData(const std::vector<std::uint8_t>& block) {
    if (block.size() < 26) return {};
    return {block.begin() + 26, block.end()};
}

TEST_P(RoundTrip, ByEveryDestination) {
    const Source& source = GetParam().source;
    const Target& target = GetParam().target;
    const std::wstring results = ResultFolder();
    const std::wstring references = results + L"\\ref";
    const std::wstring stem = std::wstring(source.name).substr(0, std::wstring(source.name).find(L'.'));
    const std::wstring base = stem + L"-" + (std::wstring(source.name).substr(std::wstring(source.name).find(L'.') + 1));
    const bool svgSource = std::wstring(source.name) == L"picture.svg";
    HWND control = Holding(SaveCorpus(source.name));
    if (!source.vector) WritePpm(results + L"\\" + base + L".ppm", DecodedPixels(control));
    const std::vector<std::uint8_t> copied = PrepareAndCopy(control, SaveRequest(target.format, IC_SAVE_EMBED));
    ASSERT_FALSE(copied.empty());

    const std::vector<std::uint8_t> block = SaveThroughHandle(control, SaveRequest(target.format, IC_SAVE_EMBED));
    EXPECT_EQ(BlockData(block), copied) << "the file handle carries the same file";

    // By reference: the control writes the file and names it in the block.
    ICSaveRequest reference = SaveRequest(target.format, IC_SAVE_REFERENCE);
    const std::wstring name = base;
    reference.directory = reinterpret_cast<ULONGLONG>(references.c_str());
    reference.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
    const SaveOutcome referenced = Send(control, reference);
    ASSERT_EQ(referenced.result, 1) << std::hex << referenced.code;
    const bool encoded = !target.metafile && copied != ReadWholeFile(SaveCorpus(source.name));
    if (encoded && LastEncoderMend() != EncoderMend::None)
        mends += Narrow(base + target.extension) +
                 (LastEncoderMend() == EncoderMend::Palette ? " palette\n" : " 24bppBGR\n");
    const std::wstring written = references + L"\\" + base + target.extension;
    const std::vector<std::uint8_t> file = ReadWholeFile(written);
    const bool svgBytes = svgSource && (target.metafile || target.format == IC_FORMAT_SVG);
    if (svgBytes) {
        // An SVG picture asked for as a metafile or as SVG is handed out as it came.
        EXPECT_EQ(copied, ReadWholeFile(SaveCorpus(source.name)));
        EXPECT_EQ(file, copied);
    } else if (target.format == IC_FORMAT_SVG) {
        // On disk qzsvggen's text is UTF-8; a block carries it as UTF-16.
        const std::string text(file.begin(), file.end());
        EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
        ASSERT_GE(copied.size(), 2 * text.size());
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(copied[2 * i], static_cast<std::uint8_t>(text[i]));
    } else {
        EXPECT_EQ(file, copied) << "the reference file holds the same file";
    }

    WriteWholeFile(results + L"\\" + base + target.extension, copied);

    // The block read back through both load messages gives the same picture.
    HWND fromLoad = HoldingBytes(block);
    HWND fromBlock = CreateControl(2, RECT{0, 0, 100, 100});
    EXPECT_NE(::SendMessageW(fromBlock, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(block.data())), 0);
    HWND fromFile = HoldingBytes(copied);
    if (svgBytes) {
        // The document itself: its painting is tested with the other SVG pictures.
    } else if (svgSource) {
        // Rendered and encoded: the red rectangle over the left half of 48 x 32.
        const Pixels shown = DecodedPixels(fromFile);
        ASSERT_EQ(shown.width, 48);
        ASSERT_EQ(shown.height, 32);
        const std::uint8_t* left = shown.bgr.data() + (16 * 48 + 12) * 3;
        const std::uint8_t* right = shown.bgr.data() + (16 * 48 + 36) * 3;
        const int tolerance = target.format == IC_FORMAT_JPEG ? 40 : 0;
        EXPECT_NEAR(left[2], 255, tolerance);
        EXPECT_NEAR(left[1], 0, tolerance);
        EXPECT_NEAR(right[1], GetGValue(::GetSysColor(COLOR_WINDOW)), tolerance);
        EXPECT_EQ(DecodedPixels(fromBlock), shown);
    } else if (target.metafile) {
        // Painted by a second control, the saved metafile shows what the first shows.
        Canvas original(120, 120), reloaded(120, 120), viaBlock(120, 120);
        Paint(control, original);
        Paint(fromFile, reloaded);
        Paint(fromBlock, viaBlock);
        const RECT shown = PictureBox(original), again = PictureBox(reloaded);
        EXPECT_TRUE(::EqualRect(&shown, &again));
        EXPECT_LE(MeanDifference(original, reloaded, shown), 20.0);
        EXPECT_EQ(reloaded.Differences(viaBlock), 0);
    } else if (target.format != IC_FORMAT_SVG) {
        EXPECT_EQ(DecodedPixels(fromLoad), DecodedPixels(fromFile));
        EXPECT_EQ(DecodedPixels(fromBlock), DecodedPixels(fromFile));
    }
    ::DestroyWindow(fromLoad);
    ::DestroyWindow(fromBlock);
    ::DestroyWindow(fromFile);
    ::DestroyWindow(control);
}

INSTANTIATE_TEST_SUITE_P(EveryPictureInEveryFormat, RoundTrip, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace wk::qzic::test
