// Sizing an SVG document: width, height and viewBox, documents without a start tag, encodings,
// attribute lookup against the plain reader, and hostile tags.
#include <gtest/gtest.h>

#include <random>

#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/native/svg/attribute_reference.h"
#include "tests/native/svg/svg_fixtures.h"

namespace wk::qzic {
namespace {

// Sizes are cut towards zero: 10cm is 377.95 pixels and gives 377, and -20.9 gives -20. A missing
// side follows the viewBox's proportions, so width 200 with 300 x 150 gives height 100. Without a
// viewBox a missing width becomes 500 but a missing height 100, and with neither side given the
// result is 500 x 500. Zero for both sides counts as missing, and values beyond the integer range
// stop at its limits. In the case of the unquoted width, the quotes meant for height are used up
// by width, so height falls back to 100.
TEST(SvgSize, FromWidthHeightAndViewBox) {
    struct Case {
        const char* attributes;
        std::int32_t width, height;
    } cases[] = {
        {R"(width="10cm" height="5cm")", 377, 188},
        {R"(viewBox="0 0 300 150")", 300, 150},
        {R"(width="200" viewBox="0,0,300,150")", 200, 100},
        {R"(height="60" viewBox="0 0 300 150")", 120, 60},
        {R"(width="200")", 200, 100},
        {R"(height="60")", 500, 60},
        {R"(viewBox="0 0 300")", 500, 500},
        {R"(width="12pt" height="1in")", 16, 96},
        {R"(xmlns="http://www.w3.org/2000/svg")", 500, 500},
        {R"(width='640' height='480')", 640, 480},
        {R"(width="100%" height="50%" viewBox="0 0 10 10")", 100, 50},
        {R"(width="0" height="0" viewBox="0 0 30 20")", 30, 20},
        {R"(width="-20.9" height="7.9")", -20, 7},
        {R"(viewBox="0 0 300 150 9")", 500, 500},          // five numbers are no viewBox
        {R"(stroke-width="3" width="90")", 3, 100},        // the tail of a longer name counts
        {R"(width=90 height="40")", 40, 100},              // the first quote after the name opens the value
        {R"(width="1" width="2" height="3")", 1, 3},       // the first value of a name wins
        {R"(vviewBox="0 0 8 4")", 8, 4},                   // a name is tried further while its first letter repeats
        {R"(viewBox="0 0 0 0" height="5")", 0, 5},         // 5 / 0 x 0 is not a number: 0
        {R"(width="1e30" height="-1e30")", 2147483647, -2147483647 - 1},
        {R"(width="inf" height="nan")", 2147483647, 0},
    };
    for (const auto& c : cases) {
        const std::string document = std::string("<svg ") + c.attributes + "><rect/></svg>";
        const SvgSize size = MeasureSvgDocument(test::SingleByte(document));
        EXPECT_EQ(size.width, c.width) << c.attributes;
        EXPECT_EQ(size.height, c.height) << c.attributes;
    }
}

// The picture is whole pixels, but the root viewport is the exact size, as resvg and librsvg
// take it; a size that is no usable length gives the caller's fallback.
TEST(SvgSize, RootViewportIsTheExactSize) {
    struct Case {
        const char* attributes;
        double width, height;
    } cases[] = {
        {R"(width="80pt" height="60pt")", 320.0 / 3, 80},
        {R"(width="10cm" height="5cm")", 377.9527559, 188.9763780},
        {R"(height="60" viewBox="0 0 301 150")", 120.4, 60},
        {R"(width="-20.9" height="7.9")", -1, 7.9},
        {R"(width="1e30" height="nan")", -1, -1},
    };
    for (const auto& c : cases) {
        const std::string document = std::string("<svg ") + c.attributes + "><rect/></svg>";
        const SvgSize size = MeasureSvgDocument(test::SingleByte(document));
        EXPECT_NEAR(size.ViewportWidth(-1), c.width, 1e-4) << c.attributes;
        EXPECT_NEAR(size.ViewportHeight(-1), c.height, 1e-4) << c.attributes;
    }
}

// An svg tag without attributes gets the same default size as text that is not SVG or is empty.
TEST(SvgSize, WithoutStartTagIs500By500) {
    for (const std::string& document : {std::string("<svg><rect/></svg>"), std::string("not svg"), std::string()}) {
        const SvgSize size = MeasureSvgDocument(test::SingleByte(document));
        EXPECT_EQ(size.width, 500);
        EXPECT_EQ(size.height, 500);
    }
}

TEST(SvgSize, Utf16DocumentsAreSizedToo) {
    // The fixture adds no byte order mark here, so the encoding has to be recognised from the
    // bytes themselves.
    const SvgSize size = MeasureSvgDocument(test::Utf16(R"(<svg width="64" height="32"></svg>)"));
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 32);
}

TEST(SvgSize, AttributeLookup) {
    const std::string_view tag = R"(<svg a-width="1" width='2"x' >)";
    SvgAttributeReader reader(tag);
    // Position 7 is the "width" inside "a-width", and 17 is the separate attribute.
    const auto tail = reader.Find(7, "width");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->value, "1");
    EXPECT_EQ(tag[tail->closingQuote], '"');
    const auto single = reader.Find(17, "width");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->value, "2\"x") << "the value closes with the quote that opened it";
    // This goes to a new reader, so the shared one is asked only at ascending positions.
    EXPECT_FALSE(SvgAttributeReader(tag).Find(6, "width")) << "the name must start at the position";
    EXPECT_FALSE(SvgAttributeReader(R"(<svg width="1>)").Find(5, "width")) << "an unclosed value is not found";
    EXPECT_FALSE(SvgAttributeReader(R"(<svg Width="1">)").Find(5, "width"));
    SvgAttributeReader repeated(R"(<svg wwwidth="3">)");
    // The name is found from each of the three w's, because a repeated first letter is skipped;
    // position 8 holds an i and fails.
    for (std::size_t at = 5; at <= 7; ++at) {
        const auto value = repeated.Find(at, "width");
        ASSERT_TRUE(value) << at;
        EXPECT_EQ(value->value, "3");
    }
    EXPECT_FALSE(repeated.Find(8, "width"));
}

TEST(SvgSize, ReaderAgreesWithPlainLookups) {
    // Partial names, repeated first letters and loose quotes are mixed in, so that random tags
    // often hold near misses and values that never close.
    static constexpr std::string_view Pieces[] = {"w", "width", "wi", "h", "height", "v", "viewBox", "\"", "'", "=", " ", "x"};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Pieces) - 1), count(1, 30);
    for (int round = 0; round < 5000; ++round) {
        std::string tag = "<svg ";
        for (std::size_t n = count(random); n > 0; --n) tag += Pieces[pick(random)];
        tag += ">";
        ASSERT_TRUE(test::ReaderAgreesWithReference(tag)) << tag;
    }
}

// Tags in which every position starts a lookup that runs to the end of the tag, long enough
// that a scan repeating that work per position would never finish.
TEST(SvgSize, HostileTagsAreSizedToo) {
    // Where the tail is a lone quote, the value it opens never closes and no attribute is found. A
    // run of w's never completes the name, so only the height counts. In the last case the first
    // value is the word "height", which is no number, and the default size remains.
    struct Case {
        std::string unit, tail;
        std::int32_t width, height;
    } cases[] = {
        {"width", "'>", 500, 500},
        {"w", " height='9'>", 500, 9},
        {"width", " height='9'>", 9, 100}, // the first quote after the first name opens its value
        {"viewBox=", "'>", 500, 500},
        {"height\"", "'>", 500, 500},
    };
    for (const auto& c : cases) {
        std::string document = "<svg ";
        while (document.size() < 4'000'000) document += c.unit;
        document += c.tail;
        const SvgSize size = MeasureSvgDocument(test::SingleByte(document));
        EXPECT_EQ(size.width, c.width) << c.unit << c.tail;
        EXPECT_EQ(size.height, c.height) << c.unit << c.tail;
    }
}

} // namespace
} // namespace wk::qzic
