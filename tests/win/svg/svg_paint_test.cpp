// SVG pictures loaded through the load request and drawn by the control under Wine, against
// the native build of the same renderer: the fixtures of tests/oracles/svg-fixtures painted
// through WM_PRINTCLIENT match references/*.png (ic-svg2png --white on Linux) pixel for pixel,
// within what the platforms' JPEG decoders and maths libraries leave apart. Text is shaped by
// Uniscribe and outlined by GDI here, so the text fixtures are held to a looser measure of their own.
#include "tests/win/support/loaded_picture_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/control_fixture.h"

#include <wincodec.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

std::vector<std::uint8_t> ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring Fixture(const wchar_t* name) { return std::wstring(QZIC_SVG_FIXTURES) + L"\\" + name + L".svg"; }
std::wstring Reference(const wchar_t* name) { return std::wstring(QZIC_SVG_REFERENCES) + L"\\" + name + L".png"; }

struct Picture {
    UINT width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    COLORREF At(UINT x, UINT y) const {
        const std::uint8_t* p = bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }
};

// A PNG decoded by the imaging component.
Picture DecodePng(const std::wstring& path) {
    Picture picture;
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    const HRESULT init = ::CoInitialize(nullptr);
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                     &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->GetSize(&picture.width, &picture.height))) {
        picture.bgra.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
        if (FAILED(converter->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(picture.bgra.size()),
                                         picture.bgra.data())))
            picture = {};
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder, factory})
        if (object) object->Release();
    if (SUCCEEDED(init)) ::CoUninitialize();
    return picture;
}

// With QZIC_SVG_DUMP set, the drawing is written there as NAME.ppm, to look at.
void Dump(const Canvas& canvas, const wchar_t* name, int width, int height) {
    const char* dump = std::getenv("QZIC_SVG_DUMP");
    if (!dump) return;
    std::ofstream out(std::string(dump) + "/" + std::string(name, name + wcslen(name)) + ".ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = canvas.At(x, y);
            out << static_cast<char>(GetRValue(c)) << static_cast<char>(GetGValue(c)) << static_cast<char>(GetBValue(c));
        }
}

class SvgPaint : public LoadedPictureTest {};

TEST_F(SvgPaint, FixturesLookAsTheNativeRendererDrawsThem) {
    ASSERT_EQ(WindowColour(), RGB(255, 255, 255)) << "the references are drawn over white";
    for (const wchar_t* name : {L"strokes", L"gradients", L"clips-masks", L"use-symbol-viewports", L"markers-patterns",
                                L"paths-transforms", L"images", L"stylesheet", L"viewport-points",
                                // blends at the root see its transparent backdrop, not the window
                                L"blend-root-backdrop"}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        const Picture reference = DecodePng(Reference(name));
        ASSERT_GT(reference.width, 0u);
        LoadAndPrint(ReadFile(Fixture(name)));
        ASSERT_EQ(static_cast<UINT>(width), reference.width);
        ASSERT_EQ(static_cast<UINT>(height), reference.height);
        int different = 0, drawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF ours = canvas->At(x, y);
                drawn += ours != WindowColour();
                different += !Near(ours, reference.At(x, y), 20);
            }
        EXPECT_GT(drawn, width * height / 10) << "the picture is drawn, not an empty box";
        // The JPEG decoders differ by a few levels, and the two builds' maths libraries may
        // size a pattern tile a pixel apart; a missing feature differs by far more.
        EXPECT_LE(different, width * height / 500) << different << " pixels differ";
        Dump(*canvas, name, width, height);
    }
}

// The share of drawn pixels (in either picture) that have a pixel within one pixel in the other
// picture within 40 levels: shaping, outlines and anti-aliasing that agree to a pixel score
// near 1, a glyph in another place or order far less.
double Agreement(const Canvas& ours, const Picture& reference, int width, int height) {
    auto drawn = [](COLORREF c) { return GetRValue(c) < 247 || GetGValue(c) < 247 || GetBValue(c) < 247; };
    auto nearby = [&](auto at, auto other, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height && Near(at(x, y), other(nx, ny), 40)) return true;
            }
        return false;
    };
    auto a = [&](int x, int y) { return ours.At(x, y); };
    auto b = [&](int x, int y) { return reference.At(static_cast<UINT>(x), static_cast<UINT>(y)); };
    int total = 0, agree = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!drawn(a(x, y)) && !drawn(b(x, y))) continue;
            ++total;
            agree += nearby(a, b, x, y) && nearby(b, a, x, y);
        }
    return total ? static_cast<double>(agree) / total : 1.0;
}

// The text fixtures shaped by Uniscribe against HarfBuzz's shaping of them on Linux, with the
// same DejaVu and Liberation fonts. Wine's usp10 does bidi and Arabic joining and applies the
// fonts' GPOS kerning (README); what is left between the two is where GDI and FreeType round
// outlines and advances, which moves an edge by under a pixel. A glyph missing, unkerned,
// unjoined or out of order, or a line at another height, costs a tenth of the picture or more.
TEST_F(SvgPaint, TextFixturesLookAsTheNativeShaperSetsThem) {
    ASSERT_EQ(WindowColour(), RGB(255, 255, 255)) << "the references are drawn over white";
    const struct {
        const wchar_t* name;
        double least;
    } fixtures[] = {{L"text-kerning", 0.97}, {L"text-decoration", 0.97}, {L"text-bidi", 0.97},
                    {L"text-arabic", 0.97},  {L"text-vertical", 0.97},   {L"text-path", 0.97},
                    {L"text-paint", 0.97},   {L"text-paint-order", 0.97}, {L"text-path-spacing", 0.97},
                    {L"text-language", 0.97}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(testing::Message() << std::string(f.name, f.name + wcslen(f.name)));
        const Picture reference = DecodePng(Reference(f.name));
        ASSERT_GT(reference.width, 0u);
        LoadAndPrint(ReadFile(Fixture(f.name)));
        ASSERT_EQ(static_cast<UINT>(width), reference.width);
        ASSERT_EQ(static_cast<UINT>(height), reference.height);
        EXPECT_GE(Agreement(*canvas, reference, width, height), f.least);
        Dump(*canvas, f.name, width, height);
    }
}

TEST_F(SvgPaint, TextIsDrawnWithTheSystemsGlyphs) {
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"50\">"
                            "<text x=\"60\" y=\"40\" font-family=\"Arial\" font-size=\"40\" text-anchor=\"middle\">HI</text>"
                            "<text x=\"2\" y=\"48\" font-family=\"NoSuchFont, sans-serif\" font-size=\"14\" fill=\"red\">i</text></svg>";
    LoadAndPrint({doc.begin(), doc.end()});
    ASSERT_EQ(width, 120);
    // Two capitals of 40 units, centred: black strokes right and left of the middle, none at the edges.
    const int black = canvas->Count(Black, RECT{20, 0, 100, 45});
    EXPECT_GT(black, 200);
    EXPECT_EQ(canvas->Count(Black, RECT{0, 0, 15, 50}), 0);
    EXPECT_EQ(canvas->Count(Black, RECT{105, 0, 120, 50}), 0);
    // A family that is not installed falls back to another font.
    int red = 0;
    for (int y = 35; y < 50; ++y)
        for (int x = 0; x < 10; ++x) red += GetRValue(canvas->At(x, y)) - GetGValue(canvas->At(x, y)) > 100;
    EXPECT_GT(red, 0);
}

TEST_F(SvgPaint, ADocumentThatDoesNotParseKeepsTheEmptyBox) {
    // Recognised and sized by its start tag, but the rectangle is never closed.
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\"></svg>";
    LoadAndPrint({doc.begin(), doc.end()});
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    EXPECT_EQ(canvas->Count(WindowColour()), 40 * 30);
}

TEST_F(SvgPaint, HostDrawingPlacesThePictureAtTheViewportOrigin) {
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\" viewBox=\"0 0 4 3\">"
                            "<rect width=\"2\" height=\"3\" fill=\"red\"/></svg>";
    LoadAndPrint({doc.begin(), doc.end()});
    Canvas target(100, 80);
    ::SetViewportOrgEx(target.dc(), 30, 20, nullptr);
    RECT ignored{0, 0, 5, 5}; // metafiles and SVG documents are drawn at their layout size instead
    EXPECT_EQ(::SendMessageW(control, ICM_DRAW, reinterpret_cast<WPARAM>(target.dc()),
                             reinterpret_cast<LPARAM>(&ignored)),
              1);
    ::SetViewportOrgEx(target.dc(), 0, 0, nullptr);
    EXPECT_EQ(target.At(40, 35), Red);    // left half of the picture
    EXPECT_EQ(target.At(29, 35), Magenta); // left of the origin: untouched
    EXPECT_EQ(target.At(60, 35), Magenta); // the right half is transparent: untouched
    EXPECT_EQ(target.Count(Red), 20 * 30);
}

TEST_F(SvgPaint, DeviceRenderingAndMetafileRecordingShowThePicture) {
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                            "<rect width=\"20\" height=\"30\" fill=\"red\"/></svg>";
    LoadAndPrint({doc.begin(), doc.end()});
    // 2033 draws through the off-screen bitmap of the device renderer.
    Canvas frame(40, 30);
    RECT all{0, 0, 40, 30};
    ::SendMessageW(control, ICM_DRAWFRAME, reinterpret_cast<WPARAM>(frame.dc()), reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(frame.Count(Red, RECT{0, 0, 20, 30}), 20 * 30);
    EXPECT_EQ(frame.Count(WindowColour(), RECT{20, 0, 40, 30}), 20 * 30);
    // 1224 into an enhanced-metafile DC records the rendered picture; played back it shows.
    HDC recorder = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(::SendMessageW(control, ICM_DRAWZOOMED, reinterpret_cast<WPARAM>(recorder), reinterpret_cast<LPARAM>(&all)), 1);
    HENHMETAFILE emf = ::CloseEnhMetaFile(recorder);
    ASSERT_NE(emf, nullptr);
    Canvas played(40, 30);
    ::PlayEnhMetaFile(played.dc(), emf, &all);
    ::DeleteEnhMetaFile(emf);
    EXPECT_GT(played.Count(Red, RECT{0, 0, 20, 30}), 15 * 25);
    EXPECT_EQ(played.Count(Red, RECT{22, 0, 40, 30}), 0);
}

} // namespace
} // namespace wk::qzic::test
