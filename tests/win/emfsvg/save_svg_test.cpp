// End to end: an EMF loaded into a control through 1626 and saved through 1627 as SVG, by
// copy-out (the embedded block: UTF-16) and by reference (a file: UTF-8), goes through the real
// qzsvggen.dll beside the test and loads back into a second control as an SVG picture of the
// EMF's size.
#include <gtest/gtest.h>

#include <string>

#include "control/image_control.h"
#include "formats/metafile/emf_header.h"
#include "image/image_content.h"
#include "tests/win/emfsvg/corpus.h"
#include "tests/win/support/save_fixture.h"
#include "tests/win/support/control_access.h"
#include "image/image_fields.h"

namespace wk::qzic::test {
namespace {

// The chart document of the corpus, recorded against the screen.
std::vector<std::uint8_t> ChartEmf() {
    const GdiCase* chart = nullptr;
    for (const GdiCase& c : GdiCases())
        if (std::string(c.name) == "doc-chart") chart = &c;
    HDC screen = ::GetDC(nullptr);
    // The frame is wanted in 0.01 mm, so the pixels are scaled by the screen's size in millimetres
    // times 100 over its resolution. On a screen 508 mm and 1920 pixels wide, 96 pixels become 96
    // * 50800 / 1920 = 2540, or 25.4 mm.
    const RECT frame{0, 0, ::MulDiv(chart->width, ::GetDeviceCaps(screen, HORZSIZE) * 100, ::GetDeviceCaps(screen, HORZRES)),
                     ::MulDiv(chart->height, ::GetDeviceCaps(screen, VERTSIZE) * 100, ::GetDeviceCaps(screen, VERTRES))};
    HDC dc = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ::ReleaseDC(nullptr, screen);
    chart->draw(dc);
    HENHMETAFILE emf = ::CloseEnhMetaFile(dc);
    std::vector<std::uint8_t> bytes(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

class SaveSvg : public SaveTest {
protected:
    // Compares widths and heights, not edges, so a picture whose bounds start elsewhere still
    // passes. The fatal assertion leaves only this helper; the calling test goes on.
    void ExpectSvgOfTheEmfSize(HWND control, const char* how) {
        const ImageControl* object = ControlObjectOf(control);
        ASSERT_NE(object, nullptr);
        const VectorPart& vector = Fields(object->image).vector;
        EXPECT_EQ(vector.vectorKey.format, static_cast<std::uint32_t>(FormatSvg)) << how;
        const MetafileRect expected = AnalyseEmfSize(emf)->geometry.bounds;
        EXPECT_EQ(vector.bounds.right - vector.bounds.left, expected.right - expected.left) << how;
        EXPECT_EQ(vector.bounds.bottom - vector.bounds.top, expected.bottom - expected.top) << how;
    }
    // Recorded anew for each test, and used both as the bytes loaded into the control and as the
    // source of the expected size.
    std::vector<std::uint8_t> emf = ChartEmf();
};

TEST_F(SaveSvg, EmbeddedAndReferencedSvgLoadBackWithTheEmfSize) {
    HWND control = HoldingBytes(emf);

    const std::vector<std::uint8_t> embedded = PrepareAndCopy(control, SaveRequest(IC_FORMAT_SVG, IC_SAVE_EMBED));
    ASSERT_GT(embedded.size(), 100u);
    // The length 10 is given explicitly because the literal contains zero bytes, at which a plain
    // C string would end. It spells the five characters of the XML declaration's start, low byte
    // first, so no byte order mark may precede them.
    EXPECT_EQ(std::string(embedded.begin(), embedded.begin() + 10), std::string("<\0?\0x\0m\0l\0", 10)) << "UTF-16 text";
    HWND fromBlock = HoldingBytes(embedded);
    ExpectSvgOfTheEmfSize(fromBlock, "embedded");

    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // The request carries these strings as bare addresses in integers, so both must stay alive and
    // unchanged until Send has returned.
    const std::wstring directory = folder, name = L"qzic-save-svg";
    ICSaveRequest reference = SaveRequest(IC_FORMAT_SVG, IC_SAVE_REFERENCE);
    reference.directory = reinterpret_cast<ULONGLONG>(directory.c_str());
    reference.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
    const SaveOutcome outcome = Send(control, reference);
    ASSERT_EQ(outcome.result, 1) << std::hex << outcome.code;
    // The request's name has no extension; the file is expected under that name with .svg added.
    // The separator is inserted only if the folder lacks one.
    const std::wstring path = directory + (directory.back() == L'\\' ? L"" : L"\\") + name + L".svg";
    const std::vector<std::uint8_t> file = ReadWholeFile(path);
    ASSERT_GT(file.size(), 100u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "<?xml") << "UTF-8 text";
    // Holds only while every character is ASCII and neither form has a byte order mark: 1000
    // characters are then 1000 bytes in the file and 2000 in the block. One accented letter would
    // break the ratio.
    EXPECT_EQ(file.size() * 2, embedded.size()) << "the same ASCII document in the other encoding";
    HWND fromFile = Holding(path);
    ExpectSvgOfTheEmfSize(fromFile, "referenced");
    ::DeleteFileW(path.c_str());

    ::DestroyWindow(fromBlock);
    ::DestroyWindow(fromFile);
    ::DestroyWindow(control);
}

} // namespace
} // namespace wk::qzic::test
