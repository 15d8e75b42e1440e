// Writes the corpus that judges the converter by rendering: for every case NAME.emf, the
// reference NAME.ppm (GDI playback of the EMF into a DIB; for EMF+ the same drawing made
// directly through GDI+) and NAME.svg from qzsvggen.dll, called as the control calls it. The
// scorer (score.mjs) renders the SVGs with resvg and compares. Each test here checks what the
// DLL promises by itself: an SVG document of the EMF's size, with the exact length reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/metafile/wmf_header.h"
#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/win/emfsvg/corpus.h"
#include "tests/win/emfsvg/reference_picture.h"
#include "tests/win/emfsvg/svggen_library.h"

namespace wk::qzic::test {
namespace {

// The folder comes from a build-time macro and must already exist, since opening an ofstream
// creates no directories.
const std::string Corpus = QZIC_EMFSVG_CORPUS;

void WriteFile(const std::string& name, const void* data, std::size_t size) { WriteBytes(Corpus + "/" + name, data, size); }

// Converts through the DLL, checks the promises, writes NAME.svg.
void ConvertAndCheck(const std::string& name, const std::vector<std::uint8_t>& emf) {
    const SvggenLibrary& svggen = SvggenLibrary::Get();
    ASSERT_TRUE(svggen) << "qzsvggen.dll next to the test";
    const std::string svg = svggen.ConvertUtf8(emf, 7);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    ASSERT_TRUE(IsSvgDocument(bytes)) << svg.substr(0, 200);
    const SvgSize expected = EmfPixelSize(emf), measured = MeasureSvgDocument(bytes);
    // A wrong size is recorded without stopping, so the SVG is still written for the scorer. Only
    // a missing DLL or text that is no SVG document ends the function before that.
    EXPECT_EQ(measured.width, expected.width) << name;
    EXPECT_EQ(measured.height, expected.height) << name;
    EXPECT_EQ(svg.find("id=\"emf"), std::string::npos) << "ids carry the instance prefix";
    WriteFile(name + ".svg", svg.data(), svg.size());
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What `draw` records on an EMF framed at width × height pixels of the screen.
std::vector<std::uint8_t> RecordEmf(int width, int height, const std::function<void(HDC)>& draw) {
    HDC screen = ::GetDC(nullptr);
    const RECT frame{0, 0, ::MulDiv(width, ::GetDeviceCaps(screen, HORZSIZE) * 100, ::GetDeviceCaps(screen, HORZRES)),
                     ::MulDiv(height, ::GetDeviceCaps(screen, VERTSIZE) * 100, ::GetDeviceCaps(screen, VERTRES))};
    HDC recorder = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ::ReleaseDC(nullptr, screen);
    if (!recorder) return {};
    draw(recorder);
    HENHMETAFILE emf = ::CloseEnhMetaFile(recorder);
    if (!emf) return {};
    std::vector<std::uint8_t> bytes = EmfBits(emf);
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

void WriteGdiCase(const std::string& name, const GdiCase& c) {
    const std::vector<std::uint8_t> bytes = RecordEmf(c.width, c.height, c.draw);
    ASSERT_FALSE(bytes.empty()) << name;
    WriteFile(name + ".emf", bytes.data(), bytes.size());
    const SvgSize size = EmfPixelSize(bytes);
    ASSERT_GT(size.width, 0);
    ReferencePicture reference(size.width, size.height);
    const RECT target{0, 0, size.width, size.height};
    HENHMETAFILE emf = ::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ::PlayEnhMetaFile(reference.dc(), emf, &target);
    ::DeleteEnhMetaFile(emf);
    reference.Write(Corpus + "/" + name + ".ppm");
    ConvertAndCheck(name, bytes);
}

void WritePlusCase(const PlusCase& c) {
    const GdiPlusSession session;
    HDC screen = ::GetDC(nullptr);
    std::vector<std::uint8_t> bytes;
    {
        Gdiplus::Metafile metafile(screen, Gdiplus::RectF(0, 0, float(c.width), float(c.height)), Gdiplus::MetafileFrameUnitPixel,
                                   Gdiplus::EmfTypeEmfPlusDual, L"");
        {
            Gdiplus::Graphics g(&metafile);
            c.draw(g);
        }
        HENHMETAFILE emf = metafile.GetHENHMETAFILE();
        ASSERT_NE(emf, nullptr);
        bytes = EmfBits(emf);
        ::DeleteEnhMetaFile(emf);
    }
    ::ReleaseDC(nullptr, screen);
    WriteFile(std::string(c.name) + ".emf", bytes.data(), bytes.size());
    const SvgSize size = EmfPixelSize(bytes);
    ASSERT_GT(size.width, 0);
    ReferencePicture reference(size.width, size.height);
    {
        Gdiplus::Graphics g(reference.dc());
        g.SetPageUnit(Gdiplus::UnitPixel);
        c.draw(g);
    }
    reference.Write(Corpus + "/" + c.name + ".ppm");
    ConvertAndCheck(c.name, bytes);
}

class GdiCorpus : public ::testing::TestWithParam<GdiCase> {};
TEST_P(GdiCorpus, Writes) { WriteGdiCase(GetParam().name, GetParam()); }
// Test names may hold only letters, digits and underscores, so hyphens are replaced. Names must
// stay distinct afterwards: "a-b" and "a_b" would clash. The files keep the hyphens.
INSTANTIATE_TEST_SUITE_P(Emf, GdiCorpus, ::testing::ValuesIn(GdiCases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// The same scenes with their text or their transform left out: the scorer must fail them.
class DamagedCorpus : public ::testing::TestWithParam<GdiCase> {};
TEST_P(DamagedCorpus, Writes) {
    // Converted from the damaged EMF, judged against the faithful reference written beside it.
    const GdiCase& c = GetParam();
    // The prefix keeps these files from overwriting those of a sound case with the same name.
    WriteGdiCase(std::string("damaged-") + c.name, c);
}
INSTANTIATE_TEST_SUITE_P(Emf, DamagedCorpus, ::testing::ValuesIn(DamagedCases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

class PlusCorpus : public ::testing::TestWithParam<PlusCase> {};
TEST_P(PlusCorpus, Writes) { WritePlusCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(EmfPlus, PlusCorpus, ::testing::ValuesIn(PlusCases()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// A placeable WMF inside an EMF+ image object: converted through the platform's
// SetWinMetaFileBits as a nested SVG that both drawings share, its GDI fallback left out.
TEST(EmfPlusWmfImage, Writes) {
    const GdiPlusSession session;
    const std::vector<std::uint8_t> wmf = PlaceableClipArt();
    const std::vector<std::uint8_t> bytes = RecordEmf(PlusWmfWidth, PlusWmfHeight, [&](HDC dc) { RecordPlusWmfImage(dc, wmf); });
    ASSERT_FALSE(bytes.empty());
    const std::string name = "plus-wmf-image";
    WriteFile(name + ".emf", bytes.data(), bytes.size());
    const SvgSize size = EmfPixelSize(bytes);
    ReferencePicture reference(size.width, size.height);
    {
        Gdiplus::Graphics g(reference.dc());
        g.SetPageUnit(Gdiplus::UnitPixel);
        DrawPlusWmfImage(g, wmf);
    }
    reference.Write(Corpus + "/" + name + ".ppm");
    ConvertAndCheck(name, bytes);
    const std::string svg = SvggenLibrary::Get().ConvertUtf8(bytes, 7);
    EXPECT_EQ(Count(svg, "<svg "), 2) << "one nested SVG, defined once";
    EXPECT_EQ(Count(svg, "<use "), 2) << "drawn twice";
    EXPECT_EQ(Count(svg, "#dc1e1e"), 1) << "the ellipse once, in the nested SVG: the fallback is not drawn";
}

// Damaged WMFs inside the image object: the platform's conversion refuses them or plays what it
// can, and the document stays whole. Bits that are no WMF give no nested picture at all.
TEST(EmfPlusWmfImage, DamagedOnesLeaveTheDocumentWhole) {
    const std::vector<std::uint8_t> good = PlaceableClipArt();
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>& wmf);
        bool noPicture; // nothing that the platform could play: no nested SVG
    };
    const Case cases[] = {
        {"bits that are no WMF", [](std::vector<std::uint8_t>& w) { std::fill(w.begin() + PlaceableHeaderSize, w.end(), 0xEE); }, true},
        {"a record longer than the file",
         [](std::vector<std::uint8_t>& w) { w[PlaceableHeaderSize + 18 + 2] = 0x7F, w[PlaceableHeaderSize + 18 + 3] = 0x7F; }, false},
        {"cut in the middle of its records", [](std::vector<std::uint8_t>& w) { w.resize(w.size() / 2); }, false},
        {"a header that claims more records", [](std::vector<std::uint8_t>& w) { w[PlaceableHeaderSize + 6] = 0xFF, w[PlaceableHeaderSize + 9] = 0x7F; }, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> wmf = good;
        c.damage(wmf);
        const std::vector<std::uint8_t> bytes = RecordEmf(PlusWmfWidth, PlusWmfHeight, [&](HDC dc) { RecordPlusWmfImage(dc, wmf); });
        const std::string svg = SvggenLibrary::Get().ConvertUtf8(bytes, 7);
        EXPECT_TRUE(IsSvgDocument(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()))) << c.name;
        if (c.noPicture) {
            EXPECT_EQ(Count(svg, "<svg "), 1) << c.name << ": " << svg;
        }
    }
}

// EMFs that Inkscape wrote (committed, see fixtures/README.md): reference by GDI playback.
class InkscapeCorpus : public ::testing::TestWithParam<const char*> {};
TEST_P(InkscapeCorpus, Writes) {
    const std::vector<std::uint8_t> bytes = ReadBytes(std::string(QZIC_EMFSVG_FIXTURES) + "/" + GetParam() + ".emf");
    ASSERT_FALSE(bytes.empty()) << GetParam();
    const std::string name = std::string("inkscape-") + GetParam();
    WriteFile(name + ".emf", bytes.data(), bytes.size());
    HENHMETAFILE emf = ::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    const SvgSize size = EmfPixelSize(bytes);
    ReferencePicture reference(size.width, size.height);
    const RECT target{0, 0, size.width, size.height};
    ::PlayEnhMetaFile(reference.dc(), emf, &target);
    ::DeleteEnhMetaFile(emf);
    reference.Write(Corpus + "/" + name + ".ppm");
    ConvertAndCheck(name, bytes);
}
INSTANTIATE_TEST_SUITE_P(Inkscape, InkscapeCorpus, ::testing::ValuesIn(InkscapeFixtures()), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
} // namespace wk::qzic::test
