// Recognising an SVG document by its start tag in each encoding and frame, and not other formats.
#include <gtest/gtest.h>

#include "formats/svg/svg_start_tag.h"
#include "tests/native/svg/svg_fixtures.h"

namespace wk::qzic {
namespace {

using test::SingleByte;
using test::Utf16;

// Tag is Doc up to and including its first '>', so the two must be changed together.
const std::string Doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10"><rect/></svg>)";
const std::string Tag = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10">)";

// Each case pairs a document's raw bytes with the start tag expected from them as single-byte
// text, whatever the encoding. The tag is not always a verbatim copy: a line break after the name
// comes back as a space.
TEST(SvgStartTag, RecognisesEncodingsAndFrames) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Empty means the document is not recognised. A std::string rather than a C string, since
        // an expected tag can contain NULs: the one for bytes above 0x7F is built with its length
        // of 12, or it would stop at the first NUL.
        std::string tag;
    } cases[] = {
        {"plain", SingleByte(Doc), Tag},
        {"UTF-8 with byte-order mark and XML declaration",
         SingleByte("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Doc), Tag},
        {"UTF-16LE without byte-order mark", Utf16(Doc), Tag},
        {"UTF-16LE with byte-order mark", [] { auto b = Utf16(Doc); b.insert(b.begin(), {0xFF, 0xFE}); return b; }(), Tag},
        {"UTF-16BE with byte-order mark", Utf16(Doc, true, true), Tag},
        {"UTF-16BE without byte-order mark", Utf16(Doc, true), ""},
        {"trailing spaces and NULs", [] { auto b = SingleByte(Doc + "  \r\n "); b.insert(b.end(), 5, 0); return b; }(), Tag},
        {"trailing comment", SingleByte(Doc + "\n<!-- end -->"), Tag},
        {"leading white space", SingleByte(" \t\r\n\v\f" + Doc), Tag},
        {"trailing text", SingleByte(Doc + " x"), ""},
        {"leading text", SingleByte("x" + Doc), ""},
        {"no attributes", SingleByte("<svg><rect/></svg>"), ""},
        {"self-closing without attributes", SingleByte("<svg/>"), ""},
        {"prefixed element", SingleByte(R"(<svg:svg width="1"></svg:svg>)"), ""},
        {"upper case", SingleByte(R"(<SVG width="1"></SVG>)"), ""},
        {"line break after the name", SingleByte("<svg\nwidth=\"1\">x</svg>"), "<svg width=\"1\">"},
        {"vertical tab does not open the tag", SingleByte("<svg\vwidth=\"1\">x</svg>"), ""},
        {"a restart at <", SingleByte(R"(<<svg a="1"></svg>)"), R"(<svg a="1">)"},
        {"a commented-out start tag wins", SingleByte(R"(<!-- <svg old="1"> --><svg width="2"></svg>)"), R"(<svg old="1">)"},
        {"bytes above 0x7F read as 0", SingleByte("<svg a=\"\xC3\xA9\"></svg>"), std::string("<svg a=\"\0\0\">", 12)},
        {"a tag that never closes", SingleByte("<svg width=\"1\" <x"), ""},
        {"empty", {}, ""},
        {"a single byte", SingleByte(">"), ""},
    };
    for (const auto& c : cases) {
        // Names the failing case, as the two checks below print only values.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExtractSvgStartTag(c.bytes), c.tag);
        // Ties the two functions together: a document counts as SVG exactly when a start tag can
        // be extracted from it.
        EXPECT_EQ(IsSvgDocument(c.bytes), !c.tag.empty());
    }
}

TEST(SvgStartTag, OtherFormatsAreNotSvg) {
    // Order matters: the last entry is the one that is recognised, and the checks below pick it
    // out by position. Add further rejected formats before it.
    const std::vector<std::vector<std::uint8_t>> others = {
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
        {'B', 'M', 0x36, 0, 0, 0},
        {0xD7, 0xCD, 0xC6, 0x9A, 0, 0},
        SingleByte("<html><body><svg width=\"1\"></svg></body>"), // recognised: framed with an svg tag inside
    };
    // Writing the bound as i + 1 < size stops before the last entry without subtracting from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < others.size(); ++i) EXPECT_FALSE(IsSvgDocument(others[i])) << i;
    EXPECT_TRUE(IsSvgDocument(others.back())) << "the first <svg anywhere in a framed document counts";
}

} // namespace
} // namespace wk::qzic
