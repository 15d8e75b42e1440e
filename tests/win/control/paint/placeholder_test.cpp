// The background, the frame and the placeholder: what an empty control, a control that kept the
// name of a file it could not load, and placeholder mode paint.
#include "tests/win/support/paint_fixture.h"
#include "image/image_fields.h"

#include <memory>
#include <string>

namespace wk::qzic::test {
namespace {

// What the placeholder text must look like, drawn with GDI on its own: the default GUI font
// at the given height, at (2, 10).
void DrawReferenceText(HDC dc, const std::wstring& text, int height) {
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = height;
    const HFONT created = ::CreateFontIndirectW(&font);
    const HGDIOBJ old = ::SelectObject(dc, created);
    ::TextOutW(dc, 2, 10, text.c_str(), static_cast<int>(text.size()));
    ::SelectObject(dc, old);
    ::DeleteObject(created);
}

class PlaceholderTest : public PaintTest {};

TEST_F(PlaceholderTest, EmptyControlPaintsWindowColourInsideOnePixelBlackFrame) {
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(canvas.Count(Black), 2 * (100 + 200) - 4);
    EXPECT_EQ(canvas.Count(Black, RECT{1, 1, 99, 199}), 0);
    EXPECT_EQ(canvas.Count(WindowColour(), RECT{1, 1, 99, 199}), 98 * 198);
    EXPECT_EQ(canvas.At(0, 0), Black);
    EXPECT_EQ(canvas.At(99, 199), Black);
}

TEST_F(PlaceholderTest, WithoutTheEraseStyleTheBackgroundStays) {
    ::SendMessageW(window, ICM_SETSTYLE, 0x0002, 0);
    Canvas canvas(100, 200);
    PrintClient(canvas);
    EXPECT_EQ(canvas.Count(Magenta, RECT{1, 1, 99, 199}), 98 * 198);
    EXPECT_EQ(canvas.Count(Black), 2 * (100 + 200) - 4);
}

TEST_F(PlaceholderTest, PrintWithoutClientOptionOrWithNoPaintStyleDrawsNothing) {
    Canvas canvas(100, 200);
    PrintClient(canvas, PRF_NONCLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(canvas.Count(Magenta), 100 * 200);
    ::SendMessageW(window, ICM_SETSTYLE, 0x0800, 0);
    PrintClient(canvas);
    ::SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    EXPECT_EQ(canvas.Count(Magenta), 100 * 200);
}

struct NameCase {
    const char* label;
    bool vector;
    bool placeholderStyle;
    std::int32_t zoom;
    const wchar_t* shown;
    int fontHeight;
};

class FileNameTest : public PaintTest, public ::testing::WithParamInterface<NameCase> {};

// The control paints exactly what GDI draws for the expected text, font height and frame, and
// differs from the same text one pixel taller.
TEST_P(FileNameTest, ShowsTheNameAtItsFontHeight) {
    const NameCase& c = GetParam();
    ImageControl& object = control();
    Fields(object.image).fileName = L"C:\\pics\\logo.wmf";
    if (c.vector) GiveWmf(object, RecordWmf(10, 10, RECT{0, 0, 5, 5}), {0, 0, 0, 0}, 96);
    if (c.placeholderStyle) ::SendMessageW(window, ICM_SETSTYLE, 0x0020, 0);
    object.zoom = c.zoom;

    Canvas painted(100, 200);
    PrintClient(painted);

    const auto reference = [&](int height) {
        auto canvas = std::make_unique<Canvas>(100, 200, c.placeholderStyle ? RGB(192, 192, 192) : WindowColour());
        DrawReferenceText(canvas->dc(), c.shown, height);
        if (!c.vector) {
            const RECT all{0, 0, 100, 200};
            ::FrameRect(canvas->dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
        return canvas;
    };
    EXPECT_EQ(painted.Differences(*reference(c.fontHeight)), 0);
    EXPECT_GT(painted.Differences(*reference(c.fontHeight + 1)), 0);
    EXPECT_EQ(painted.At(0, 0) == Black, !c.vector);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholder, FileNameTest,
    ::testing::Values(NameCase{"FailedLoadFullPath", false, false, 100, L"C:\\pics\\logo.wmf", 12},
                      NameCase{"FailedLoadAtZoom200", false, false, 200, L"C:\\pics\\logo.wmf", 18},
                      NameCase{"PlaceholderModeWmf", true, true, 100, L"logo.wmf", 22},
                      NameCase{"PlaceholderModeWmfAtZoom300", true, true, 300, L"logo.wmf", 56},
                      NameCase{"PlaceholderModeRaster", false, true, 100, L"C:\\pics\\logo.wmf", 12}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace wk::qzic::test
