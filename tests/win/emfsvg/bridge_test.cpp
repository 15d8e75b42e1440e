// The three exports of the real qzsvggen.dll through the control's generator call: the text in
// both encodings, sized as the EMF, ids kept apart by the instance number; and blocks that lie
// about their length.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "win/resources/global_buffer.h"
#include "formats/metafile/emf_header.h"
#include "win/svg/svg_generator.h"
#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/win/emfsvg/svggen_library.h"

namespace wk::qzic {
namespace {

// A recorded EMF: two rectangles, a clip and a hatched brush, so that ids are defined.
std::vector<std::uint8_t> SampleEmf() {
    HDC screen = ::GetDC(nullptr);
    const RECT frame{0, 0, 5000, 4000};
    HDC dc = ::CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ::ReleaseDC(nullptr, screen);
    ::IntersectClipRect(dc, 10, 10, 150, 120);
    HBRUSH hatch = ::CreateHatchBrush(HS_CROSS, RGB(200, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, hatch);
    ::Rectangle(dc, 0, 0, 100, 80);
    ::SelectObject(dc, old);
    ::DeleteObject(hatch);
    HENHMETAFILE emf = ::CloseEnhMetaFile(dc);
    std::vector<std::uint8_t> bytes(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

SvgSize EmfSize(const std::vector<std::uint8_t>& emf) {
    const MetafileRect b = AnalyseEmfSize(emf)->geometry.bounds;
    return {b.right - b.left, b.bottom - b.top};
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        emf = SampleEmf();
        source.Assign(emf.size(), emf.data());
    }
    std::vector<std::uint8_t> emf;
    ByteBlock source; // a picture's source bytes: a fixed global block
    static constexpr std::uint32_t Instance = 11;
};

TEST_F(Bridge, Utf16AndUtf8TextsAreTheSameDocumentOfTheEmfSize) {
    const std::vector<std::uint8_t> utf16 = GenerateSvgFromEmf(source, Instance, false);
    const std::vector<std::uint8_t> utf8 = GenerateSvgFromEmf(source, Instance, true);
    ASSERT_EQ(utf16.size() % 2, 0u);
    ASSERT_EQ(utf16.size() / 2, utf8.size()) << "the document is ASCII";
    for (std::size_t i = 0; i < utf8.size(); ++i) ASSERT_EQ(utf16[2 * i], utf8[i]) << i;
    for (const auto* bytes : {&utf16, &utf8}) {
        ASSERT_TRUE(IsSvgDocument(*bytes));
        const SvgSize size = MeasureSvgDocument(*bytes), expected = EmfSize(emf);
        EXPECT_EQ(size.width, expected.width);
        EXPECT_EQ(size.height, expected.height);
    }
    const std::string text(utf8.begin(), utf8.end());
    EXPECT_NE(text.find("<pattern id=\"qz11-"), std::string::npos) << text;
}

TEST_F(Bridge, TwoControlsDefineDifferentIds) {
    const auto a = GenerateSvgFromEmf(source, Instance, true), b = GenerateSvgFromEmf(source, Instance + 1, true);
    const std::string ta(a.begin(), a.end()), tb(b.begin(), b.end());
    const std::string ida = "id=\"qz11-", idb = "id=\"qz12-";
    EXPECT_NE(ta.find(ida), std::string::npos);
    EXPECT_EQ(ta.find(idb), std::string::npos);
    EXPECT_NE(tb.find(idb), std::string::npos);
}

// Blocks shorter than the EMF says, and blocks that hold no EMF: a document, never a read
// past the block. The guard unit of ConvertBlock shows a write past the reported length.
TEST_F(Bridge, BlocksThatLieGiveDocumentsOfWhatCouldBeRead) {
    const test::SvggenLibrary& svggen = test::SvggenLibrary::Get();
    ASSERT_TRUE(svggen);
    struct Case {
        const char* what;
        std::size_t keep;
        bool sized; // the header is whole: the document has the EMF's size
    } cases[] = {{"header only", 108, true}, {"cut inside a record", emf.size() - 10, true}, {"cut inside the header", 60, false}, {"one byte", 1, false}};
    for (const Case& c : cases) {
        // The block ends where the data is cut: GlobalSize, not the header, bounds the reads.
        HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, c.keep);
        std::memcpy(block, emf.data(), c.keep);
        const std::u16string text = svggen.ConvertBlock(block, 3);
        ::GlobalFree(block);
        std::string narrow(text.begin(), text.end());
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
        ASSERT_TRUE(IsSvgDocument(bytes)) << c.what << ": " << narrow;
        const SvgSize size = MeasureSvgDocument(bytes);
        if (c.sized) {
            EXPECT_EQ(size.width, EmfSize(emf).width) << c.what;
        } else {
            EXPECT_EQ(size.width, 1) << c.what;
        }
    }
    EXPECT_EQ(svggen.ConvertBlock(nullptr, 1).substr(0, 5), u"<?xml") << "no block at all";
}

} // namespace
} // namespace wk::qzic
