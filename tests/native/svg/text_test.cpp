// Text layout with a stand-in shaper whose glyphs are unit squares one em wide: where each
// character lands by the position lists, shaping, bidi, baselines, anchors, paths and white space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/svg/path_measure.h"
#include "formats/svg/svg_style.h"
#include "formats/svg/svg_text.h"
#include "tests/native/svg/box_shaper.h"

namespace wk::qzic::svg {
namespace {

// The left edges of the glyphs (each square's first point), "x,y" for each.
std::string Layout(const std::string& body) {
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg' font-size='10'>" + body + "</svg>";
    const auto doc = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!doc) return "no document";
    const std::uint32_t node = doc->Node(0).firstChild;
    const Style style = ComputeStyle(*doc, node, ComputeStyle(*doc, 0, Style{}));
    testing::BoxShaper shaper;
    const TextLayout layout = LayoutText(*doc, node, style, 100, 100, &shaper);
    std::string out;
    std::size_t pi = 0;
    for (Verb v : layout.path.verbs) {
        if (v == Verb::Move) {
            const Point p = layout.path.points[pi];
            char buf[48];
            std::snprintf(buf, sizeof buf, "%s%g,%g", out.empty() ? "" : " ", std::round(p.x * 100) / 100 + 0.0,
                          std::round(p.y * 100) / 100 + 0.0);
            out += buf;
        }
        pi += v == Verb::Cubic ? 3 : v == Verb::Close ? 0 : 1;
    }
    return out + " runs=" + std::to_string(layout.runs.size());
}

struct Case {
    const char* body;
    const char* expected;
};

const Case cases[] = {
    {"<text x='5' y='20'>ab</text>", "5,10 15,10 runs=1"},
    {"<text x='5 50' y='20 30'>abc</text>", "5,10 50,20 60,20 runs=1"},                // lists, then advances
    {"<text x='5' y='20' dx='1 2' dy='0 3'>ab</text>", "6,10 18,13 runs=1"},
    {"<text x='50' y='20' text-anchor='middle'>ab</text>", "40,10 50,10 runs=1"},
    {"<text x='50' y='20' text-anchor='end'>ab</text>", "30,10 40,10 runs=1"},
    {"<text x='0' y='20'>  a \n\t b  </text>", "0,10 20,10 runs=1"},                // spaces collapse
    {"<text x='0' y='20' xml:space='preserve'> a</text>", "10,10 runs=1"},
    {"<text x='0' y='20'>a<tspan x='40' fill='red'>b</tspan>c</text>", "0,10 40,10 50,10 runs=3"},
    {"<text x='0' y='20'>a<tspan dy='5' font-size='20'>b</tspan></text>", "0,10 10,5 runs=2"},
    {"<text x='0' y='20' rotate='90'>a</text>", "10,20 runs=1"},                      // the square turned about its origin
    {"<text x='0' y='20'>a<tspan display='none'>b</tspan>c</text>", "0,10 10,10 runs=1"},
    {"<text x='0' y='20'>a <tspan display='none'>b</tspan> c</text>", "0,10 30,10 runs=1"}, // both spaces kept
};

TEST(TextLayout, CharactersLandWhereTheListsSay) {
    for (const Case& c : cases) EXPECT_EQ(Layout(c.body), c.expected) << c.body;
}

// What the shaper gives and what layout adds to it. The stand-in's fonts have the conventional
// metrics (text_shaper.h): at font size 10, superscripts 3.5 up, the central baseline 3 up,
// underlines from 0.5 below the baseline.
const Case shaped[] = {
    {"<text x='0' y='20'>AVA</text>", "0,10 7.5,10 17.5,10 runs=1"},                  // the pair kerned
    {"<text x='0' y='20' font-kerning='none'>AV</text>", "0,10 10,10 runs=1"},
    {"<text x='0' y='20' kerning='0'>AV</text>", "0,10 10,10 runs=1"},
    {"<text x='0' y='20'>fib</text>", "0,10 10,10 runs=1"},                            // one ligature
    {"<text x='0' y='20' text-rendering='optimizeSpeed'>fib</text>", "0,10 10,10 20,10 runs=1"},
    {"<text x='0' y='20' letter-spacing='2' word-spacing='5'>a b</text>", "0,10 29,10 runs=1"},
    // Logical a, alef (twice the size), bet, c: the right-to-left pair is shown bet first.
    {"<text x='0' y='20'>a<tspan font-size='20'>\u05D0</tspan>\u05D1c</text>", "0,10 10,10 20,0 40,10 runs=3"},
    {"<text x='50' y='20' direction='rtl'>ab</text>", "30,10 40,10 runs=1"},          // start is the right end
    {"<text x='0' y='20'>a<tspan baseline-shift='super'>b</tspan>c</text>", "0,10 10,6.5 20,10 runs=3"},
    {"<text x='0' y='20'>a<tspan baseline-shift='5'><tspan baseline-shift='-2'>b</tspan></tspan></text>",
     "0,10 10,7 runs=2"},                                                               // shifts add up
    {"<text x='0' y='20' dominant-baseline='central'>a</text>", "0,13 runs=1"},
    {"<text x='0' y='20'>a<tspan alignment-baseline='text-before-edge'>b</tspan></text>", "0,10 10,18 runs=2"},
    {"<text x='0' y='20' text-decoration='underline'>ab</text>", "0,20.5 10,20.5 0,10 10,10 runs=2"},
    {"<text x='0' y='20'>a<tspan text-decoration='line-through' fill='red'>b</tspan></text>",
     "0,10 10,10 10,17 runs=3"},                                                        // over the glyphs
    {"<text x='0' y='20' textLength='50'>abc</text>", "0,10 20,10 40,10 runs=1"},
    {"<text x='0' y='20'><tspan textLength='50'>abc</tspan>d</text>", "0,10 20,10 40,10 60,10 runs=2"},
    {"<text x='0' y='20'><tspan textLength='50'>a</tspan>b</text>", "0,10 10,10 runs=2"}, // nothing to spread
    {"<text x='0' y='20' letter-spacing='5'>\\u0645\\u0645</text>", "0,10 10,10 runs=1"},    // joined letters stay joined
    {"<text x='0' y='20' textLength='60' lengthAdjust='spacingAndGlyphs'>ab</text>c", "0,10 30,10 runs=1"},
    {"<text x='0' y='20'><tref href='#t'/>c</text><text id='t'>a<tspan>b</tspan></text>", "0,10 10,10 20,10 runs=2"},
    {"<text><textPath path='M0 20 L100 20' startOffset='5'>ab</textPath></text>", "5,10 15,10 runs=1"},
    {"<text><textPath path='M20 0 L20 100'>ab</textPath></text>", "30,0 30,10 runs=1"},  // turned along the path
    {"<text><textPath path='M0 20 L14 20'>ab</textPath></text>", "0,10 runs=1"},       // b's middle is off the end
    {"<text><textPath path='M0 20 L100 20' side='right'>a</textPath></text>", "100,30 runs=1"}, // from the end, turned over
    {"<text><textPath path='M0 20 L100 20' method='stretch'>ab</textPath></text>", "0,10 10,10 runs=1"}, // straight: as align
    {"<text><textPath path='M20 0 L20 100' method='stretch'>a</textPath></text>", "30,0 runs=1"},
    {"<text x='20' y='0' writing-mode='tb'>ab</text>", "27,0 27,10 runs=1"},            // turned a quarter
    {"<text x='20' y='0' writing-mode='tb'>\u4E2D</text>", "15,-2 runs=1"},           // upright, centred, its ascent below the start
    {"<text x='20' y='0' writing-mode='tb' text-orientation='upright'>a</text>", "15,-2 runs=1"},
    {"<text x='20' y='0' writing-mode='tb' glyph-orientation-vertical='90'>\u4E2D</text>", "27,0 runs=1"},
};

std::string Unescape(const char* body) {
    std::string out;
    for (const char* p = body; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'u') {
            const unsigned long cp = std::strtoul(std::string(p + 2, 4).c_str(), nullptr, 16);
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            p += 5;
        } else {
            out += *p;
        }
    }
    return out;
}

TEST(TextLayout, ShapedRunsArePlacedAsTheTextPropertiesSay) {
    for (const Case& c : shaped) EXPECT_EQ(Layout(Unescape(c.body)), c.expected) << c.body;
}

// Each run goes to the shaper in its element's language, inherited from the nearest ancestor.
TEST(TextLayout, RunsCarryTheirLanguage) {
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg' xml:lang='sr'><text>a<tspan lang='ru'>b</tspan>c</text></svg>";
    const auto doc = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ASSERT_TRUE(doc);
    const std::uint32_t node = doc->Node(0).firstChild;
    testing::BoxShaper shaper;
    LayoutText(*doc, node, ComputeStyle(*doc, node, ComputeStyle(*doc, 0, Style{})), 100, 100, &shaper);
    EXPECT_EQ(shaper.languages, (std::vector<std::string>{"sr", "ru", "sr"}));
}

TEST(TextLayout, BidiLevelsGiveTheVisualOrder) {
    const struct {
        std::vector<std::uint8_t> levels;
        std::vector<std::uint32_t> order;
    } orders[] = {
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{0, 0, 1, 1, 2, 2, 1}, {0, 1, 6, 4, 5, 3, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{}, {}},
    };
    for (const auto& o : orders) EXPECT_EQ(VisualOrder(o.levels), o.order);
}

TEST(TextLayout, DistancesAlongAPath) {
    Path path;
    path.MoveTo({0, 0});
    path.LineTo({10, 0});
    path.MoveTo({10, 10}); // a move adds no length
    path.LineTo({10, 20});
    const PathMeasure measure(path, Transform{}, false);
    EXPECT_DOUBLE_EQ(measure.Length(), 20);
    Point p;
    double angle = 0;
    ASSERT_TRUE(measure.At(15, p, angle));
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 15, 1e-9);
    EXPECT_NEAR(angle, 90, 1e-9);
    EXPECT_FALSE(measure.At(20.5, p, angle));
    EXPECT_FALSE(measure.At(-1, p, angle));
    const PathMeasure reversed(path, Transform{}, true);
    ASSERT_TRUE(reversed.At(0, p, angle));
    EXPECT_NEAR(p.y, 20, 1e-9);
    EXPECT_NEAR(angle, -90, 1e-9);
}

// A path of many huge curves is measured at a coarser tolerance rather than in hundreds of
// millions of points.
TEST(TextLayout, AHugePathIsMeasuredInBoundedPoints) {
    Path path;
    path.MoveTo({0, 0});
    for (int i = 0; i < 200'000; ++i) {
        const double x = i * 1e8;
        path.CubicTo({x, 1e8}, {x + 1e8, 1e8}, {x + 1e8, 0});
    }
    const PathMeasure measure(path, Transform{}, false);
    EXPECT_GT(measure.Length(), 200'000 * 1e8);
    Point p;
    double angle = 0;
    EXPECT_TRUE(measure.At(measure.Length() / 2, p, angle));
}

// Weights by keyword, relative to the parent's, and numbers held to 1 to 1000, however large.
TEST(TextStyle, FontWeights) {
    // The parent weighs 700, so bolder gives 900 and lighter 400, while the unknown word "heavy"
    // leaves the inherited 700.
    const struct {
        const char* value;
        int weight;
    } weights[] = {{"bold", 700}, {"bolder", 900}, {"lighter", 400}, {"550", 550}, {"0", 1},
                   {"3333333300", 1000}, {"-4e12", 1}, {"heavy", 700}};
    for (const auto& w : weights) {
        const std::string text = std::string("<svg font-weight='700'><text font-weight='") + w.value + "'/></svg>";
        const auto doc = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        ASSERT_TRUE(doc) << w.value;
        const Style root = ComputeStyle(*doc, 0, Style{});
        EXPECT_EQ(ComputeStyle(*doc, doc->Node(0).firstChild, root).fontWeight, w.weight) << w.value;
    }
}

} // namespace
} // namespace wk::qzic::svg
