// The EMF to SVG converter on hand-made EMFs: what records draw, and what damaged and lying
// files give. Every output is also parsed by libxml2, the outside judge of well-formedness.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "formats/emfsvg/emf_to_svg.h"
#include "formats/metafile/wmf_header.h"
#include "tests/native/emfsvg/emf_builder.h"

namespace wk::qzic::emfsvg {
namespace {

using test::EmfBuilder;
using test::Float;
using test::Pair;

// Record types as the EMF format numbers them. Others appear as plain numbers in the tests: 18 is
// SETBKMODE, 22 SETTEXTALIGN, 82 EXTCREATEFONTINDIRECTW and 97 POLYTEXTOUTW.
constexpr std::uint32_t Rectangle = 43, Polyline16 = 87, PolyPolygon16 = 91, SelectObject = 37, CreateBrush = 39,
                        SetMapMode = 17, SaveDc = 33, RestoreDc = 34, SetWorldTransform = 35, ExtTextOutW = 84,
                        IntersectClip = 30, StretchDibits = 81, GdiComment = 70;

// The parser runs without recovery, so malformed text gives a null document. Its own messages are
// silenced; the callers print the SVG or the failing length instead.
bool WellFormed(const std::string& svg) {
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "out.svg", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    const bool root = xmlDocGetRootElement(doc) && std::string(reinterpret_cast<const char*>(xmlDocGetRootElement(doc)->name)) == "svg";
    xmlFreeDoc(doc);
    return root;
}

// The expectation is non-fatal: a malformed result is reported and still returned, so the caller's
// own checks run too.
ConvertResult Convert(const std::vector<std::uint8_t>& emf) {
    ConvertResult result = ConvertEmfToSvg(emf);
    EXPECT_TRUE(WellFormed(result.svg)) << result.svg;
    return result;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A red brush and a rectangle: the drawing that the damaged files below start with.
EmfBuilder RedRectangle() {
    EmfBuilder emf(200, 100);
    // The brush is object 1, solid, and must exist before it is selected. A COLORREF keeps red in
    // its low byte, so 0x0000FF comes out as #ff0000.
    emf.Record(CreateBrush, {1, 0, 0x0000FF, 0}).Record(SelectObject, {1}).Record(Rectangle, {10, 10, 60, 40});
    return emf;
}

TEST(Converter, RectangleInDeviceSpaceOfTheFrame) {
    const auto result = Convert(RedRectangle().Finish());
    EXPECT_TRUE(result.complete);
    // The reported size is in whole pixels while the viewBox keeps the fraction: 100 stands for
    // 99.969, which is 2645 units of 0.01 mm.
    EXPECT_EQ(result.width, 200u);
    EXPECT_EQ(result.height, 100u);
    // The frame is whole 0.01 mm: 5291 of them are 199.975 pixels at 96 DPI.
    EXPECT_NE(result.svg.find("width=\"200\" height=\"100\" viewBox=\"0 0 199.975 99.969\""), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find("<path d=\"M10 10 L60 10 L60 40 L10 40 Z\" fill=\"#ff0000\""), std::string::npos) << result.svg;
    EXPECT_TRUE(result.unconverted.empty());
}

TEST(Converter, MappingModesSaveDcAndWorldTransformPlaceTheSameRectangle) {
    // MM_LOMETRIC at 96 DPI: 0.1 mm is 96 / 254 pixels, y up. Then a world transform that
    // doubles, undone by RESTOREDC.
    EmfBuilder emf(200, 100);
    // The state is saved before the mapping mode changes, so RESTOREDC brings back pixel units;
    // otherwise the last rectangle would be scaled by both mappings.
    emf.Record(SaveDc, {})
        .Record(SetMapMode, {2})
        .Record(Rectangle, {0, 0, 254, std::uint32_t(-127)}) // 96 × 48 pixels
        .Record(RestoreDc, {std::uint32_t(-1)})
        .Record(SetWorldTransform, {Float(2), 0, 0, Float(2), Float(5), 0})
        .Record(Rectangle, {0, 0, 10, 10});
    const auto result = Convert(emf.Finish());
    EXPECT_NE(result.svg.find("d=\"M0 0 L96 0 L96 48 L0 48 Z\""), std::string::npos) << result.svg;
    // The transform maps x to 2x + 5 and y to 2y, so the corner (10, 10) lands on (25, 20).
    EXPECT_NE(result.svg.find("d=\"M5 0 L25 0 L25 20 L5 20 Z\""), std::string::npos) << result.svg;
}

// Clip art as GDI makes it of a WMF: MM_ANISOTROPIC, the WMF's window of 1446 × 1552 units on
// a viewport of 55 × 59 pixels, a polygon over the whole window. `micrometres` is the header's
// szlMicrometers, which some writers fill in other units.
std::vector<std::uint8_t> AnisotropicClipArt(std::uint32_t micrometres, std::uint32_t secondMode) {
    constexpr std::uint32_t SetWindowExt = 9, SetViewportExt = 11, Polygon = 3;
    EmfBuilder emf(55, 59);
    emf.Record(SetMapMode, {8})
        .Record(SetViewportExt, {55, 59})
        .Record(SetWindowExt, {1446, 1552})
        .Record(SetMapMode, {secondMode}) // the WMF's own SETMAPMODE, replayed
        .Record(SetViewportExt, {0, 59})  // refused by GDI
        .Record(CreateBrush, {1, 0, 0x00FF00, 0})
        .Record(SelectObject, {1})
        .Record(Polygon, {0, 0, 1446, 1552, 4, 0, 0, 1446, 0, 1446, 1552, 0, 1552});
    std::vector<std::uint8_t> bytes = emf.Finish();
    for (int i = 0; i < 8; ++i) bytes[100 + i] = std::uint8_t(micrometres >> (8 * (i % 4)));
    return bytes;
}

TEST(Converter, AnisotropicWindowOnAViewportFillsTheView) {
    for (const std::uint32_t micrometres : {254000u, 6451600u}) { // agreeing with szlMillimeters, or 25.4 times them
        SCOPED_TRACE(micrometres);
        const auto result = Convert(AnisotropicClipArt(micrometres, 8));
        EXPECT_NE(result.svg.find("viewBox=\"0 0 54.992 58.998\""), std::string::npos) << result.svg;
        EXPECT_NE(result.svg.find("d=\"M0 0 L55 0 L55 59 L0 59 Z\""), std::string::npos) << result.svg;
        EXPECT_FALSE(result.viewMissesDrawing);
    }
}

TEST(Converter, AViewThatMissesTheDrawingIsReported) {
    // MM_TEXT after the extents: the polygon is 1446 × 1552 pixels in a view of 55 × 59.
    const auto result = Convert(AnisotropicClipArt(254000, 1));
    EXPECT_NE(result.svg.find("d=\"M0 0 L1446 0 L1446 1552 L0 1552 Z\""), std::string::npos) << result.svg;
    EXPECT_TRUE(result.viewMissesDrawing);
    EXPECT_DOUBLE_EQ(result.drawn.right, 1446);
}

TEST(Converter, IsotropicExtentsKeepLogicalUnitsSquare) {
    // Window 100 × 100 on a viewport of 200 × -50: both axes take the smaller scale, 0.5,
    // each keeping its sign.
    constexpr std::uint32_t SetWindowExt = 9, SetViewportExt = 11;
    EmfBuilder emf(200, 100);
    emf.Record(SetMapMode, {7}).Record(SetWindowExt, {100, 100}).Record(SetViewportExt, {200, std::uint32_t(-50)})
        .Record(Rectangle, {0, 0, 100, std::uint32_t(-100)});
    const auto result = Convert(emf.Finish());
    EXPECT_NE(result.svg.find("d=\"M0 0 L50 0 L50 50 L0 50 Z\""), std::string::npos) << result.svg;
}

TEST(Converter, SmallTextOutDrawsItsCharacters) {
    // EMR_SMALLTEXTOUT at (20, 30): "Hi" in one byte each (ETO_SMALL_CHARS | ETO_NO_RECT), then
    // "ok" in UTF-16 after a clip rectangle.
    constexpr std::uint32_t SmallTextOut = 108;
    EmfBuilder emf(100, 50);
    emf.Record(SmallTextOut, {20, 30, 2, 0x300, 1, Float(1), Float(1), 'H' | 'i' << 8})
        .Record(SmallTextOut, {20, 40, 2, 0, 1, Float(1), Float(1), 0, 0, 100, 50, 'o' | 'k' << 16});
    const auto result = Convert(emf.Finish());
    EXPECT_TRUE(result.unconverted.empty());
    EXPECT_NE(result.svg.find(">Hi</text>"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(">ok</text>"), std::string::npos) << result.svg;
}

// A font engine that knows glyph n as the letter 'a' + n.
class LetterGlyphs final : public FontMetrics {
public:
    FontMetricsResult Measure(const FontRequest&) const override { return {}; }
    std::u16string Characters(const FontRequest&, const std::vector<std::uint16_t>& glyphs) const override {
        std::u16string out;
        for (const std::uint16_t g : glyphs) out += static_cast<char16_t>(u'a' + g);
        return out;
    }
};

TEST(Converter, GlyphIndexTextTakesItsCharactersFromTheFontEngine) {
    constexpr std::uint32_t EtoGlyphIndex = 0x10;
    EmfBuilder emf(100, 50);
    emf.Record(ExtTextOutW, {0, 0, 0, 0, 1, Float(1), Float(1), 20, 30, 2, 76, EtoGlyphIndex, 0, 0, 0, 0, 80, 7 | 8u << 16, 7, 5});
    const std::vector<std::uint8_t> bytes = emf.Finish();
    const LetterGlyphs engine;
    ConvertOptions options;
    options.fonts = &engine;
    const auto known = ConvertEmfToSvg(bytes, options);
    EXPECT_NE(known.svg.find(">hi</text>"), std::string::npos) << known.svg;
    EXPECT_TRUE(known.unconverted.empty());
    const auto unknown = Convert(bytes); // the approximate table knows no glyphs
    EXPECT_EQ(unknown.svg.find("<text"), std::string::npos);
    EXPECT_EQ(unknown.unconverted.at(84), 1u);
}

TEST(Converter, BlendsLayThePictureOnWhitePaper) {
    constexpr std::uint32_t SetRop2 = 20;
    auto copy = RedRectangle();
    EXPECT_EQ(Convert(copy.Finish()).svg.find("fill=\"#ffffff\"/>"), std::string::npos) << "a transparent ground";
    auto xored = RedRectangle();
    xored.Record(SetRop2, {7}).Record(Rectangle, {0, 0, 20, 20});
    const auto result = Convert(xored.Finish());
    EXPECT_NE(result.svg.find("<rect x=\"0\" y=\"0\" width=\"199.975\" height=\"99.969\" fill=\"#ffffff\"/>\n<path"), std::string::npos)
        << result.svg;
}

TEST(Converter, MonochromeBrushesTakeTheTextAndBackgroundColours) {
    // CREATEMONOBRUSH as gnuplot writes it: DIB_PAL_INDICES and no colour table, stripes of
    // 0 and 1 rows; filled twice, under two text colours.
    constexpr std::uint32_t CreateMonoBrush = 93, SetTextColor = 24, SetBkColor = 25;
    std::vector<std::uint32_t> body{1, 2, 32, 40, 72, 32, 40, 8, 8, 1 | 1u << 16, 0, 32, 0, 0, 0, 0};
    for (int row = 0; row < 8; ++row) body.push_back(row % 2 ? 0xFF : 0);
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t w : body) for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(w >> (8 * i)));
    EmfBuilder emf(40, 20);
    emf.RecordBytes(CreateMonoBrush, bytes).Record(SelectObject, {1}).Record(SetBkColor, {0xFFFFFF})
        .Record(SetTextColor, {0x0000FF}).Record(Rectangle, {0, 0, 20, 20})
        .Record(SetTextColor, {0x00FF00}).Record(Rectangle, {20, 0, 40, 20});
    const auto result = Convert(emf.Finish());
    EXPECT_TRUE(result.unconverted.empty());
    EXPECT_EQ(Count(result.svg, "<pattern "), 2) << "one pattern per pair of colours";
    EXPECT_EQ(Count(result.svg, "fill=\"url(#emf-pattern"), 2) << result.svg;
    EXPECT_EQ(Count(result.svg, "fill=\"#808080\""), 0) << "not the grey of an unreadable pattern";
}

TEST(Converter, RasterOperationsAreDrawnAsSvgCanMixThem) {
    // A red rectangle (pen black) under each SETROP2 mix.
    struct Case { std::uint32_t rop2; const char* fill; const char* blend; bool approximate; };
    const Case cases[] = {
        {13, "#ff0000", nullptr, false},      // R2_COPYPEN
        {1, "#000000", nullptr, false},       // R2_BLACK
        {16, "#ffffff", nullptr, false},      // R2_WHITE
        {4, "#00ffff", nullptr, false},       // R2_NOTCOPYPEN
        {7, "#ff0000", "difference", false},  // R2_XORPEN
        {6, "#ffffff", "difference", false},  // R2_NOT
        {9, "#ff0000", "multiply", false},    // R2_MASKPEN
        {15, "#ff0000", "lighten", false},    // R2_MERGEPEN
        {10, "#00ffff", "difference", false}, // R2_NOTXORPEN
        {14, "#ff0000", nullptr, true},       // R2_MERGEPENNOT: needs the destination inverted
    };
    constexpr std::uint32_t SetRop2 = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop2);
        auto emf = RedRectangle();
        emf.Record(SetRop2, {c.rop2}).Record(Rectangle, {100, 10, 150, 40});
        const auto result = Convert(emf.Finish());
        const std::size_t second = result.svg.find("d=\"M100 10");
        ASSERT_NE(second, std::string::npos) << result.svg;
        const std::string element = result.svg.substr(second, result.svg.find("/>", second) - second);
        EXPECT_NE(element.find(std::string("fill=\"") + c.fill + "\""), std::string::npos) << element;
        EXPECT_EQ(element.find("mix-blend-mode"), c.blend ? element.find(std::string("mix-blend-mode:") + c.blend) : std::string::npos) << element;
        if (c.blend) {
            EXPECT_NE(element.find("mix-blend-mode"), std::string::npos) << element;
        }
        EXPECT_EQ(result.approximated.count(SetRop2), c.approximate ? 1u : 0u);
        EXPECT_TRUE(result.unconverted.empty());
    }
    auto nop = RedRectangle();
    nop.Record(SetRop2, {11}).Record(Rectangle, {100, 10, 150, 40});
    EXPECT_EQ(Convert(nop.Finish()).svg.find("M100 10"), std::string::npos) << "R2_NOP draws nothing";
}

TEST(Converter, ZeroWidthPensAreOnePixelOfThePicture) {
    // Logical units of 5 pixels (MM_ANISOTROPIC 1 : 5): pens of width 0, cosmetic or geometric,
    // stay one pixel; a pen of width 1 is one unit.
    constexpr std::uint32_t SetWindowExt = 9, SetViewportExt = 11, CreatePen = 38, ExtCreatePen = 95, Polyline = 4;
    EmfBuilder emf(200, 100);
    emf.Record(SetMapMode, {8}).Record(SetWindowExt, {1, 1}).Record(SetViewportExt, {5, 5});
    const auto line = [&](std::uint32_t pen) { emf.Record(SelectObject, {pen}).Record(Polyline, {0, 0, 0, 0, 2, 1, 1, 30, 1}); };
    emf.Record(CreatePen, {2, 0, 0, 0, 0x0000FF});                       // PS_SOLID, width 0
    line(2);
    emf.Record(ExtCreatePen, {3, 0, 0, 0, 0, 0x10000, 0, 0, 0x00FF00, 0, 0}); // PS_GEOMETRIC, width 0
    line(3);
    emf.Record(CreatePen, {4, 0, 1, 0, 0xFF0000});                       // width 1: one logical unit
    line(4);
    const std::vector<std::uint8_t> out = emf.Finish();
    const auto result = Convert(out);
    // One pixel is 0.9998 device units here: the frame is whole 0.01 mm.
    EXPECT_EQ(Count(result.svg, "stroke=\"#ff0000\" stroke-width=\"1\"/>"), 1) << result.svg;
    EXPECT_EQ(Count(result.svg, "stroke=\"#00ff00\" stroke-width=\"1\"/>"), 1) << result.svg;
    EXPECT_EQ(Count(result.svg, "stroke=\"#0000ff\" stroke-width=\"5\""), 1) << result.svg;
}

TEST(Converter, BlitsFindTheirPixelsThroughTheSourceTransform) {
    // STRETCHBLT of a 4 × 2 DIB whose source DC scaled by 2: the source rectangle (1, 0, 1 × 1)
    // is pixels (2, 0, 2 × 2), stretched to 10 × 10 and so written with each pixel repeated five
    // times; an unknown raster operation is drawn as a copy and counted.
    constexpr std::uint32_t StretchBlt = 77;
    const auto blit = [](std::uint32_t rop) {
        EmfBuilder emf(20, 20);
        std::vector<std::uint32_t> words{0, 0, 19, 19, 0, 0, 10, 10, rop, 1, 0, Float(2), 0, 0, Float(2), 0, 0, 0xFFFFFF, 0,
                                         108, 40, 148, 32, 1, 1};
        const std::vector<std::uint32_t> info{40, 4, 2, 1 | 24u << 16, 0, 32, 0, 0, 0, 0};
        words.insert(words.end(), info.begin(), info.end());
        for (int i = 0; i < 8; ++i) words.push_back(0x00FF0000u * (i % 2)); // two rows of 12 bytes, padded to 16
        std::vector<std::uint8_t> body;
        for (const std::uint32_t w : words) for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(w >> (8 * i)));
        emf.RecordBytes(StretchBlt, body);
        return Convert(emf.Finish());
    };
    const auto copy = blit(0x00CC0020);
    EXPECT_NE(copy.svg.find("<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" preserveAspectRatio=\"none\" transform=\"matrix(1 0 0 1 0 0)\""),
              std::string::npos) << copy.svg;
    EXPECT_TRUE(copy.unconverted.empty());
    EXPECT_TRUE(copy.approximated.empty());
    const auto unknown = blit(0x00BB0226); // MERGEPAINT
    EXPECT_NE(unknown.svg.find("<image"), std::string::npos);
    EXPECT_EQ(unknown.approximated.at(StretchBlt), 1u);
}

TEST(Converter, SourceTransformsOfAnySizeDrawNothingOutsideTheBitmap) {
    // A STRETCHBLT whose source transform scales by the largest float: the source rectangle
    // lies far outside the bitmap (found by fuzzing, where the crop's arithmetic overflowed).
    constexpr std::uint32_t StretchBlt = 77;
    for (const float scale : {3.4e38f, -3.4e38f, 1e-30f}) {
        SCOPED_TRACE(scale);
        EmfBuilder emf(20, 20);
        std::vector<std::uint32_t> words{0, 0, 19, 19, 0, 0, 10, 10, 0x00CC0020, 0x7FFFFFFF, 0x7FFFFFFF, Float(scale), 0, 0, Float(scale),
                                         Float(scale), Float(scale), 0xFFFFFF, 0, 108, 40, 148, 32, 0x7FFFFFFF, 0x7FFFFFFF};
        const std::vector<std::uint32_t> info{40, 4, 2, 1 | 24u << 16, 0, 32, 0, 0, 0, 0};
        words.insert(words.end(), info.begin(), info.end());
        words.resize(words.size() + 8, 0x00808080);
        std::vector<std::uint8_t> body;
        for (const std::uint32_t w : words) for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(w >> (8 * i)));
        emf.RecordBytes(StretchBlt, body);
        EXPECT_TRUE(Convert(emf.Finish()).complete);
    }
}

// Inputs that once failed under the fuzzer (tests/fuzz/emfsvg/corpus/regress-*): each converts
// to a well-formed document.
TEST(Converter, FuzzRegressionsConvert) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QZIC_EMFSVG_FUZZ_CORPUS)) {
        if (entry.path().filename().string().rfind("regress-", 0) != 0) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Convert(bytes);
        ++replayed;
    }
    EXPECT_GE(replayed, 1);
}

TEST(Converter, ClipsAreIntersectionsWithPrefixedIds) {
    EmfBuilder emf(100, 100);
    emf.Record(IntersectClip, {0, 0, 50, 50}).Record(IntersectClip, {10, 10, 90, 90}).Record(Rectangle, {0, 0, 100, 100});
    ConvertOptions options;
    options.idPrefix = "qz9";
    const auto result = ConvertEmfToSvg(emf.Finish(), options);
    ASSERT_TRUE(WellFormed(result.svg));
    EXPECT_EQ(Count(result.svg, "<clipPath id=\"qz9-clip"), 2) << result.svg;
    EXPECT_NE(result.svg.find("<g clip-path=\"url(#qz9-clip1)\"><g clip-path=\"url(#qz9-clip2)\">\n<path d=\"M0 0"), std::string::npos)
        << "the second clip inside the first: " << result.svg;
    EXPECT_EQ(result.svg.find("<clipPath id=\"qz9-clip2\" clipPathUnits=\"userSpaceOnUse\" clip-path"), std::string::npos)
        << "no clip-path on a clipPath, which librsvg does not draw";
    EXPECT_EQ(Count(result.svg, "id=\"emf"), 0);
}

TEST(Converter, RegionsJoinTheClipByUnionAndXor) {
    // INTERSECTCLIPRECT (0, 0, 50, 50), then EXTSELECTCLIPRGN of the rectangle (60, 0, 90, 50)
    // with RGN_OR or RGN_XOR: one clip path of both rectangles, nonzero or even-odd. After two
    // intersections the union cannot be one path: the clip goes, and that is counted.
    constexpr std::uint32_t ExtSelectClipRgn = 75, RgnOr = 2, RgnXor = 3;
    const auto clipped = [](std::uint32_t mode, bool twice) {
        EmfBuilder emf(100, 50);
        emf.Record(IntersectClip, {0, 0, 50, 50});
        if (twice) emf.Record(IntersectClip, {10, 0, 40, 50});
        emf.Record(ExtSelectClipRgn, {48, mode, 32, 1, 1, 16, 60, 0, 90, 50, 60, 0, 90, 50}).Record(Rectangle, {0, 0, 100, 50});
        return Convert(emf.Finish());
    };
    const auto joined = clipped(RgnOr, false);
    EXPECT_NE(joined.svg.find("<path d=\"M0 0 L50 0 L50 50 L0 50 Z M60 0 L90 0 L90 50 L60 50 Z\"/></clipPath>"), std::string::npos) << joined.svg;
    EXPECT_TRUE(joined.approximated.empty());
    EXPECT_TRUE(joined.unconverted.empty());
    const auto exclusive = clipped(RgnXor, false);
    EXPECT_NE(exclusive.svg.find("M60 0 L90 0 L90 50 L60 50 Z\" clip-rule=\"evenodd\"/></clipPath>"), std::string::npos) << exclusive.svg;
    const auto dropped = clipped(RgnOr, true);
    EXPECT_EQ(dropped.svg.find("clip-path=\"url"), std::string::npos) << dropped.svg;
    EXPECT_EQ(dropped.approximated.at(ExtSelectClipRgn), 1u);
}

// "Hi" at (20, 30), TA_BASELINE, advances 7 and 5, in an Arial font of the given height (object 2).
std::vector<std::uint8_t> HiInArial(std::int32_t fontHeight) {
    // The object index, then the first 28 bytes of a LOGFONTW: height, width, escapement,
    // orientation, weight, and eight one-byte fields packed into two zero words.
    const std::uint32_t font[] = {2, std::uint32_t(fontHeight), 0, 0, 0, 400, 0, 0};
    const std::u16string face = u"Arial";
    EmfBuilder emf(100, 50);
    std::vector<std::uint8_t> body;
    const auto word = [&](std::uint32_t w) { for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(w >> (8 * i))); };
    for (std::uint32_t w : font) word(w);
    // The face field is always 32 UTF-16 units, low byte first; the 27 units after "Arial" are
    // zero.
    for (int i = 0; i < 32; ++i) { const char16_t c = i < int(face.size()) ? face[i] : 0; body.push_back(std::uint8_t(c)); body.push_back(std::uint8_t(c >> 8)); }
    // Alignment 24 is TA_BASELINE, and background mode 1 is transparent, so no box belongs behind
    // the text.
    emf.RecordBytes(82, body).Record(SelectObject, {2}).Record(22, {24}).Record(18, {1});
    // EMR_EXTTEXTOUTW: bounds, graphics mode, scales, then EMRTEXT with the string at 76 and the advances at 80.
    emf.Record(ExtTextOutW, {0, 0, 0, 0, 1, Float(1), Float(1), 20, 30, 2, 76, 0, 0, 0, 0, 0, 80, 'H' | 'i' << 16, 7, 5});
    return emf.Finish();
}

TEST(Converter, TextAtItsBaselineWithAdvances) {
    const auto result = Convert(HiInArial(-12)); // em 12
    // The reference point goes into the matrix, and x lists one position per character: 0, then 7
    // after the first advance. The last advance, 5, would only move what follows.
    EXPECT_NE(result.svg.find("transform=\"matrix(1 0 0 1 20 30)\" x=\"0 7\" y=\"0\""), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find("font-family=\"Arial, Liberation Sans, sans-serif\" font-size=\"12\""), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(">Hi</text>"), std::string::npos);
}

// The em is the height's magnitude, and 2147483648 does not fit a signed 32-bit integer, so it has
// to be taken in an unsigned or wider type.
TEST(Converter, TheMostNegativeFontHeightIsAnEmOfThatSize) {
    const auto result = Convert(HiInArial(std::numeric_limits<std::int32_t>::min()));
    EXPECT_TRUE(result.complete);
    EXPECT_NE(result.svg.find("font-size=\"2147483648\""), std::string::npos) << result.svg;
}

TEST(Converter, PolyTextOutDrawsEachString) {
    // EMR_POLYTEXTOUTW with two EmrText entries (40 bytes each from offset 40) and their strings.
    EmfBuilder emf(100, 50);
    // Offsets count from the start of the record: 8 bytes of type and size and eight words lead to
    // 40, two entries end at 120, and each string takes one word there.
    emf.Record(18, {1}).Record(97, {0, 0, 0, 0, 1, Float(1), Float(1), 2,
                                     10, 10, 1, 120, 0, 0, 0, 0, 0, 0,
                                     10, 30, 1, 124, 0, 0, 0, 0, 0, 0,
                                     'A', 'B'});
    const auto result = Convert(emf.Finish());
    EXPECT_NE(result.svg.find("matrix(1 0 0 1 10 10)"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(">A</text>"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(">B</text>"), std::string::npos) << result.svg;
}

TEST(Converter, FontFacesWithMarkupStayInsideTheirAttribute) {
    // The object index and a 92-byte LOGFONTW, whose face begins 28 bytes in. The face's
    // characters are all ASCII, so writing the low bytes is enough.
    std::vector<std::uint8_t> body(4 + 92, 0);
    body[0] = 2;
    const std::u16string face = u"A\"<b>&'c";
    for (std::size_t i = 0; i < face.size(); ++i) body[4 + 28 + 2 * i] = static_cast<std::uint8_t>(face[i]);
    EmfBuilder emf(100, 50);
    emf.RecordBytes(82, body).Record(SelectObject, {2});
    emf.Record(ExtTextOutW, {0, 0, 0, 0, 1, Float(1), Float(1), 20, 30, 1, 76, 0, 0, 0, 0, 0, 0, 'x'});
    const auto result = Convert(emf.Finish());
    // Markup characters are dropped from the face rather than escaped, which leaves Abc.
    EXPECT_NE(result.svg.find("font-family=\"Abc, sans-serif\""), std::string::npos) << result.svg;
}

// An EMF+ comment: the header, then a red FillRects with an inline colour; the GDI fallback
// after it is left out.
TEST(Converter, EmfPlusRecordsDrawAndTheirFallbackDoesNot) {
    EmfBuilder emf(100, 50);
    // EMR_GDICOMMENT: data size, "EMF+", EmfPlusHeader (28 bytes), EmfPlusFillRects (28 bytes).
    emf.Record(GdiComment, {4 + 28 + 28, 0x2B464D45, 0x4001 | 1u << 16, 28, 16, 0xDBC01002, 1, 96, 96,
                            0x400A | 0xC000u << 16, 28, 16, 0xFFFF0000, 1, Pair(10, 10), Pair(20, 10)});
    emf.Record(CreateBrush, {1, 0, 0x00FF00, 0}).Record(SelectObject, {1}).Record(Rectangle, {0, 0, 90, 40});
    const auto result = Convert(emf.Finish());
    // The second pair is width and height, so the far corner is (30, 20). EMF+ colours are ARGB,
    // so 0xFFFF0000 is opaque red, whereas the COLORREF 0x00FF00 below the comment is green.
    EXPECT_NE(result.svg.find("<path d=\"M10 10 L30 10 L30 20 L10 20 Z\" fill=\"#ff0000\"/>"), std::string::npos) << result.svg;
    EXPECT_EQ(result.svg.find("#00ff00"), std::string::npos) << "the GDI fallback is not drawn";
}

// An EMF+ picture that holds `inner` as a metafile image (object 0) of `type` (3 EMF, 2
// placeable WMF) and draws it, whole, into (10, 10, 40 × 20); with `fallback`, the GDI records
// after it draw a green rectangle in its place, as dual files do.
std::vector<std::uint8_t> DrawsMetafileImage(const std::vector<std::uint8_t>& inner, std::uint32_t innerWidth, std::uint32_t innerHeight,
                                             std::uint32_t type = 3, bool fallback = false) {
    std::vector<std::uint32_t> words{0x2B464D45, 0x4001 | 1u << 16, 28, 16, 0xDBC01002, 1, 96, 96};
    const std::uint32_t padded = static_cast<std::uint32_t>((inner.size() + 3) & ~std::size_t{3});
    words.insert(words.end(), {0x4008 | (5u << 8) << 16, 12 + 16 + padded, 16 + padded, 0xDBC01002, 2, type, std::uint32_t(inner.size())});
    std::vector<std::uint8_t> innerWords = inner;
    innerWords.resize(padded, 0);
    std::vector<std::uint32_t> tail{0x401A, 12 + 40, 40, 0, 2, Float(0), Float(0), Float(float(innerWidth)), Float(float(innerHeight)),
                                    Float(10), Float(10), Float(40), Float(20)};
    std::vector<std::uint8_t> body;
    const auto put = [&](std::uint32_t w) { for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(w >> (8 * i))); };
    put(0); // the data size, set below
    for (const std::uint32_t w : words) put(w);
    body.insert(body.end(), innerWords.begin(), innerWords.end());
    for (const std::uint32_t w : tail) put(w);
    const std::uint32_t size = static_cast<std::uint32_t>(body.size() - 4);
    for (int i = 0; i < 4; ++i) body[i] = std::uint8_t(size >> (8 * i));
    EmfBuilder emf(100, 50);
    emf.RecordBytes(GdiComment, body);
    if (fallback) emf.Record(CreateBrush, {1, 0, 0x00FF00, 0}).Record(SelectObject, {1}).Record(Rectangle, {10, 10, 50, 30});
    return emf.Finish();
}

TEST(Converter, EmfPlusMetafileImagesAreNestedSvgToADepth) {
    const auto inner = RedRectangle().Finish(); // 200 × 100
    const auto result = Convert(DrawsMetafileImage(inner, 200, 100));
    EXPECT_TRUE(result.unconverted.empty());
    EXPECT_EQ(Count(result.svg, "<svg "), 2) << result.svg;
    EXPECT_NE(result.svg.find("<g id=\"emf-nested"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find("<use clip-path=\"url(#emf-src"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find("fill=\"#ff0000\""), std::string::npos) << "the inner rectangle";
    EXPECT_NE(result.svg.find("transform=\"matrix(0.2 0 0 0.2 10 10)\""), std::string::npos) << result.svg;

    // Each level holds the one before: past the cap the innermost is counted, not converted.
    std::vector<std::uint8_t> deep = inner;
    for (std::uint32_t level = 0; level <= MaxNesting; ++level) deep = DrawsMetafileImage(deep, 100, 50);
    const auto nested = Convert(deep);
    EXPECT_EQ(Count(nested.svg, "<svg "), int(MaxNesting) + 1);
    EXPECT_EQ(nested.unconverted.at(0x4008), 1u);
}

// A placeable WMF of 2 × 1 inches at 1440 units per inch that holds only its end record.
std::vector<std::uint8_t> PlaceableWmf() {
    std::vector<std::uint8_t> wmf(PlaceableHeaderSize);
    WritePlaceableHeader(wmf.data(), MetafileRect{0, 0, 2880, 1440}, 1440);
    for (const std::uint16_t word : {1, 9, 0x0300, 12, 0, 0, 3, 0, 0, /* META_EOF */ 3, 0, 0}) wmf.push_back(std::uint8_t(word)), wmf.push_back(std::uint8_t(word >> 8));
    return wmf;
}

// The converter plays no WMF: the host's conversion makes an EMF of it (here, the red
// rectangle), which is nested like any other, its 200 × 100 pixels scaled onto the 2880 × 1440
// units of the box that the record's source rectangle counts. The GDI fallback stays out.
TEST(Converter, EmfPlusPlaceableWmfImagesAreNestedThroughTheHostsConversion) {
    const std::vector<std::uint8_t> wmf = PlaceableWmf(), picture = DrawsMetafileImage(wmf, 2880, 1440, 2, true);
    std::vector<std::uint8_t> handed;
    ConvertOptions options;
    options.wmfToEmf = [&](ByteSpan bytes) {
        handed.assign(bytes.begin(), bytes.end());
        return RedRectangle().Finish();
    };
    const ConvertResult result = ConvertEmfToSvg(picture, options);
    EXPECT_TRUE(WellFormed(result.svg)) << result.svg;
    EXPECT_EQ(handed, wmf);
    EXPECT_TRUE(result.unconverted.empty());
    EXPECT_NE(result.svg.find("<g id=\"emf-nested1\" transform=\"matrix(14.4 0 0 14.4 0 0)\"><svg "), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find("transform=\"matrix(0.013889 0 0 0.013889 10 10)\"><use"), std::string::npos) << result.svg;
    EXPECT_EQ(Count(result.svg, "fill=\"#ff0000\""), 1);
    EXPECT_EQ(result.svg.find("#00ff00"), std::string::npos) << "the GDI fallback is not drawn";

    // An EMF stored under the WMF's type (Wine's GDI+ writes the EMF it made of the WMF) is
    // nested as the EMF it is, with no conversion asked for.
    const auto labelled = Convert(DrawsMetafileImage(RedRectangle().Finish(), 200, 100, 2));
    EXPECT_TRUE(labelled.unconverted.empty());
    EXPECT_EQ(Count(labelled.svg, "<svg "), 2) << labelled.svg;

    // Without the host's conversion the image is counted, and its fallback still left out.
    const auto alone = Convert(picture);
    EXPECT_EQ(alone.unconverted.at(0x4008), 1u);
    EXPECT_EQ(Count(alone.svg, "<svg "), 1);
    EXPECT_EQ(alone.svg.find("#00ff00"), std::string::npos);
}

TEST(Converter, DamagedPlaceableWmfImagesAreCounted) {
    const std::vector<std::uint8_t> good = PlaceableWmf();
    std::vector<std::uint8_t> checksum = good, emptyBox = good, garbage = good;
    checksum[20] ^= 1;
    WritePlaceableHeader(emptyBox.data(), MetafileRect{0, 0, 0, 1440}, 1440);
    garbage.erase(garbage.begin() + PlaceableHeaderSize, garbage.end());
    garbage.resize(PlaceableHeaderSize + 18, 0xEE);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> wmf;
        std::uint32_t type;
        bool hostConverts;
    };
    const Case cases[] = {
        {"wrong checksum", checksum, 2, true},
        {"empty box", emptyBox, 2, true},
        {"no metafile records", garbage, 2, true},
        {"plain WMF type on placeable bytes", std::vector<std::uint8_t>(good.begin() + PlaceableHeaderSize, good.end()), 1, true},
        {"the host's conversion fails", good, 2, false},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.wmfToEmf = [&](ByteSpan bytes) {
            // What a platform player makes of a WMF it cannot play: nothing, or no EMF.
            if (!c.hostConverts) return std::vector<std::uint8_t>{};
            return IsPlaceableWmf(bytes) && bytes.size() > PlaceableHeaderSize + 18 && bytes[PlaceableHeaderSize] == 1
                       ? RedRectangle().Finish()
                       : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        };
        const ConvertResult result = ConvertEmfToSvg(DrawsMetafileImage(c.wmf, 2880, 1440, c.type), options);
        EXPECT_TRUE(WellFormed(result.svg)) << c.name;
        EXPECT_EQ(result.unconverted.count(0x4008) ? result.unconverted.at(0x4008) : 0u, 1u) << c.name;
        EXPECT_EQ(Count(result.svg, "<svg "), 1) << c.name;
    }
}

TEST(Converter, EmfPlusArcAnglesAreTrueAnglesAtTheCentre) {
    // DrawArc (pen 0) over the ellipse in (0, 0, 200 × 100) from 45° for 45°: the ray at 45°
    // from the centre meets the ellipse at (144.721, 94.721), the bottom at (100, 100).
    EmfBuilder emf(200, 100);
    emf.Record(GdiComment, {4 + 28 + 12 + 32 + 12 + 24, 0x2B464D45, 0x4001 | 1u << 16, 28, 16, 0xDBC01002, 1, 96, 96,
                            0x4008 | (2u << 8) << 16, 12 + 32, 32, 0xDBC01002, 0, 0, 2, Float(1), 0xDBC01002, 0, 0xFF000000,
                            0x4012, 12 + 24, 24, Float(45), Float(45), Float(0), Float(0), Float(200), Float(100)});
    const auto result = Convert(emf.Finish());
    EXPECT_NE(result.svg.find("<path d=\"M144.721 94.721 C"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(" 100 100\""), std::string::npos) << result.svg;
}

TEST(Converter, RestoreDcWithAPositiveCountIsThatSavedState) {
    // Brushes red, SAVEDC (1), green, SAVEDC (2), blue; RESTOREDC(1) brings red back, and a
    // later RESTOREDC(-1) finds nothing left to restore.
    EmfBuilder emf(100, 20);
    emf.Record(CreateBrush, {1, 0, 0x0000FF, 0}).Record(CreateBrush, {2, 0, 0x00FF00, 0}).Record(CreateBrush, {3, 0, 0xFF0000, 0})
        .Record(SelectObject, {1}).Record(SaveDc, {}).Record(SelectObject, {2}).Record(SaveDc, {}).Record(SelectObject, {3})
        .Record(RestoreDc, {1}).Record(Rectangle, {0, 0, 10, 10}).Record(RestoreDc, {std::uint32_t(-1)}).Record(Rectangle, {20, 0, 30, 10});
    const auto result = Convert(emf.Finish());
    EXPECT_EQ(Count(result.svg, "fill=\"#ff0000\""), 2) << result.svg;
}

TEST(Converter, GdiRecordsOfAGetDcSegmentDraw) {
    EmfBuilder emf(100, 50);
    emf.Record(GdiComment, {4 + 28, 0x2B464D45, 0x4001 | 1u << 16, 28, 16, 0xDBC01002, 1, 96, 96});
    emf.Record(CreateBrush, {1, 0, 0x00FF00, 0}).Record(SelectObject, {1}).Record(Rectangle, {0, 0, 90, 40}); // fallback
    emf.Record(GdiComment, {4 + 12, 0x2B464D45, 0x4004, 12, 0});                                            // EmfPlusGetDC
    emf.Record(CreateBrush, {2, 0, 0x0000FF, 0}).Record(SelectObject, {2}).Record(Rectangle, {5, 5, 20, 20});
    emf.Record(GdiComment, {4 + 12, 0x2B464D45, 0x4003, 12, 0}); // an EMF+ comment ends the segment
    emf.Record(Rectangle, {30, 5, 40, 20});
    const auto result = Convert(emf.Finish());
    // Only the rectangle inside the segment is drawn: the green one comes before GetDC, and the
    // one at x = 30 comes after the comment that closes the segment.
    EXPECT_EQ(Count(result.svg, "<path"), 1) << result.svg;
    EXPECT_NE(result.svg.find("M5 5 L20 5 L20 20 L5 20 Z\" fill=\"#ff0000\""), std::string::npos) << result.svg;
}

// Damaged and lying files: each keeps what came before the damage and stays a document.
struct Damage {
    const char* what;
    std::vector<std::uint8_t> emf;
    // Compared for equality with what the output shows, so false demands that the rectangle is
    // absent, not merely that it may be.
    bool keepsRectangle;
};

std::vector<Damage> Damages() {
    std::vector<Damage> cases;
    {
        // A record's second word is its size in bytes; this one claims 4000 but has 24.
        auto bytes = RedRectangle().Raw({Rectangle, 4000, 0, 0, 5, 5}).Bytes(); // size past the end
        cases.push_back({"record size past the end", bytes, true});
    }
    // A reader that advanced by this size would stay on the same record forever.
    cases.push_back({"zero-size record", RedRectangle().Raw({Rectangle, 0, 0, 0}).Bytes(), true});
    // 26 bytes fit within the 28 present, so only the alignment is wrong.
    cases.push_back({"size not a multiple of four", RedRectangle().Raw({Rectangle, 26, 0, 0, 5, 5, 0}).Bytes(), true});
    // At 4 bytes a point, 0x40000001 points wrap to 4 bytes in 32-bit arithmetic, which would pass
    // a check against the record's size.
    cases.push_back({"point count that overflows", RedRectangle().Record(Polyline16, {0, 0, 0, 0, 0x40000001, Pair(1, 1), Pair(5, 5)}).Finish(), true});
    // The total of 4 matches the points present; only the counts of the two polygons lie, so
    // checking the total alone is not enough.
    cases.push_back({"polygon counts that claim more points than there are",
                     RedRectangle().Record(PolyPolygon16, {0, 0, 0, 0, 2, 4, 0xFFFFFFFF, 0xFFFFFFFF, Pair(1, 1), Pair(5, 1), Pair(5, 5), Pair(1, 5)}).Finish(), true});
    // Here the total itself lies: 0xFFFFFFFF points of 4 bytes wrap to 0xFFFFFFFC, and adding the
    // fields before them wraps once more to a small number.
    cases.push_back({"polygon total that overflows", RedRectangle().Record(PolyPolygon16, {0, 0, 0, 0, 1, 0xFFFFFFFF, 3, Pair(1, 1)}).Finish(), true});
    cases.push_back({"text whose string lies outside the record",
                     RedRectangle().Record(ExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0}).Finish(), true});
    // The record's offsets are right, with the header at 80 and 4 bytes of pixels at 120. The lie
    // is inside the header: 0x7FFFFFFF pixels each way at 24 bits.
    cases.push_back({"bitmap header claiming a huge picture",
                     RedRectangle().Record(StretchDibits, {0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 80, 40, 120, 4, 0, 0x00CC0020, 10, 10,
                                                           40, 0x7FFFFFFF, 0x7FFFFFFF, 0x00180001, 0, 0, 0, 0, 0, 0, 0}).Finish(), true});
    cases.push_back({"object index beyond the table", RedRectangle().Record(SelectObject, {0x7FFFFFFE}).Record(CreateBrush, {0xFFFF, 0, 0, 0}).Finish(), true});
    // The first asks for five levels up with nothing saved; the second is the most negative 32-bit
    // integer, whose negation overflows.
    cases.push_back({"more RESTOREDC than SAVEDC", RedRectangle().Record(RestoreDc, {std::uint32_t(-5)}).Record(RestoreDc, {0x80000000}).Finish(), true});
    cases.push_back({"EMF+ record running past its comment",
                     RedRectangle().Record(GdiComment, {12, 0x2B464D45, 0x4001 | 0 << 16, 0x1000, 0x0FF0}).Finish(), true});
    {
        auto bytes = RedRectangle().Finish();
        // The total size is stored at bytes 48 to 51, low byte first, so this makes it 0x7FFFFFFF.
        bytes[48] = 0xFF, bytes[49] = 0xFF, bytes[50] = 0xFF, bytes[51] = 0x7F; // nBytes past the block
        cases.push_back({"header byte count past the block", bytes, true});
    }
    {
        auto bytes = RedRectangle().Finish();
        // The header takes 108 bytes and the brush record the next 24, so a limit of 120 cuts the
        // brush record and the rectangle is never reached.
        bytes[48] = 120, bytes[49] = bytes[50] = bytes[51] = 0; // nBytes ends inside the first records
        cases.push_back({"header byte count inside the records", bytes, false});
    }
    return cases;
}

TEST(Converter, DamagedFilesGiveTheDocumentOfWhatCouldBeRead) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        const auto result = Convert(d.emf);
        // The size comes from the header, so it must survive in every case, even where no drawing
        // does.
        EXPECT_EQ(result.width, 200u);
        EXPECT_EQ(result.height, 100u);
        EXPECT_EQ(result.svg.find("M10 10 L60 10 L60 40 L10 40 Z") != std::string::npos, d.keepsRectangle) << result.svg;
    }
}

TEST(Converter, TruncatedFilesAtEveryLength) {
    // Every prefix of a file: a document each time, 1 × 1 while the header is incomplete.
    const auto whole = RedRectangle().Finish();
    // Runs from the empty input to the whole file, both included.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const auto result = ConvertEmfToSvg(part);
        ASSERT_TRUE(WellFormed(result.svg)) << n;
        // The size is known as soon as the 108 header bytes are there, before any drawing record.
        EXPECT_EQ(result.width, n >= 108 ? 200u : 1u) << n;
        // Losing even the last byte of the file must clear the flag.
        EXPECT_EQ(result.complete, n == whole.size()) << n;
    }
}

TEST(Converter, ArcAnglesThatAreNotNumbersDrawNoArc) {
    constexpr std::uint32_t AngleArc = 41;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float start, sweep;
    } cases[] = {{"sweep NaN", 0, nan}, {"start NaN", nan, 90}, {"start infinite", -inf, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drawing for each case, so one bad arc cannot hide another.
        auto emf = RedRectangle();
        emf.Record(AngleArc, {100, 50, 20, Float(c.start), Float(c.sweep)});
        const auto result = Convert(emf.Finish());
        // The record is intact and only its values are unusable, so the file still counts as
        // complete.
        EXPECT_TRUE(result.complete);
        // Curves are written as C commands in the path data, so none may appear.
        EXPECT_EQ(result.svg.find(" C"), std::string::npos) << result.svg;
        EXPECT_NE(result.svg.find("M10 10 L60 10 L60 40 L10 40 Z"), std::string::npos) << result.svg;
    }
}

TEST(Converter, UnconvertedRecordsAreCountedAndInvisibleOnesAreNot) {
    EmfBuilder emf(10, 10);
    emf.Record(53, {0, 0, 0, 1}) // EXTFLOODFILL
        .Record(53, {0, 0, 0, 1})
        .Record(98, {1})  // SETICMMODE: draws nothing
        .Record(49, {1, 0x300, 0});
    const auto result = Convert(emf.Finish());
    // The counts are keyed by record type, so the two flood fills share one entry. Types 98 and
    // 49, which creates a palette, draw nothing themselves and must not be listed.
    ASSERT_EQ(result.unconverted.size(), 1u);
    EXPECT_EQ(result.unconverted.at(53), 2u);
}

} // namespace
} // namespace wk::qzic::emfsvg
