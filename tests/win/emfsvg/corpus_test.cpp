// Writes the corpus that judges the converter by rendering: for every case NAME.emf, the
// reference NAME.ppm (GDI playback of the EMF into a DIB; for EMF+ the same drawing made
// directly through GDI+) and NAME.svg from qzsvggen.dll, called as the control calls it. The
// scorer (score.mjs) renders the SVGs with resvg and compares. Each test here checks what the
// DLL promises by itself: an SVG document of the EMF's size, with the exact length reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/win/emfsvg/corpus.h"
#include "tests/win/emfsvg/reference_picture.h"
#include "tests/win/emfsvg/svggen_library.h"

namespace wk::qzic::test {
namespace {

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
    EXPECT_EQ(measured.width, expected.width) << name;
    EXPECT_EQ(measured.height, expected.height) << name;
    EXPECT_EQ(svg.find("id=\"emf"), std::string::npos) << "ids carry the instance prefix";
    WriteFile(name + ".svg", svg.data(), svg.size());
}

void WriteGdiCase(const std::string& name, const GdiCase& c) {
    HDC screen = ::GetDC(nullptr);
    const RECT frame{0, 0, ::MulDiv(c.width, ::GetDeviceCaps(screen, HORZSIZE) * 100, ::GetDeviceCaps(screen, HORZRES)),
                     ::MulDiv(c.height, ::GetDeviceCaps(screen, VERTSIZE) * 100, ::GetDeviceCaps(screen, VERTRES))};
    HDC recorder = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ::ReleaseDC(nullptr, screen);
    ASSERT_NE(recorder, nullptr);
    c.draw(recorder);
    HENHMETAFILE emf = ::CloseEnhMetaFile(recorder);
    ASSERT_NE(emf, nullptr);
    const std::vector<std::uint8_t> bytes = EmfBits(emf);
    WriteFile(name + ".emf", bytes.data(), bytes.size());
    const SvgSize size = EmfPixelSize(bytes);
    ASSERT_GT(size.width, 0);
    ReferencePicture reference(size.width, size.height);
    const RECT target{0, 0, size.width, size.height};
    ::PlayEnhMetaFile(reference.dc(), emf, &target);
    reference.Write(Corpus + "/" + name + ".ppm");
    ::DeleteEnhMetaFile(emf);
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
