// Text layout with a stand-in shaper whose glyphs are unit squares one em wide: where each
// character lands by the position lists, shaping, bidi, baselines, anchors, paths and white space.
#include <gtest/gtest.h>

#include <string>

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
};

TEST(TextLayout, CharactersLandWhereTheListsSay) {
    for (const Case& c : cases) EXPECT_EQ(Layout(c.body), c.expected) << c.body;
}

// Weights by keyword, relative to the parent's, and numbers held to 1 to 1000, however large.
TEST(TextStyle, FontWeights) {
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
