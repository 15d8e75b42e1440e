// The SVG generator's text conversion from UTF-16, against iconv on well-formed text.
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>

#include "formats/svg/generator_text.h"

namespace wk::qzic {
namespace {

// Turns bytes into spaced hex, so a failed comparison shows which byte differs even where the text
// is not valid UTF-8. The loop variable is unsigned because a negative char would widen to a
// negative int and print as FFFFFFF0 instead of F0.
std::string Hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    return out;
}

// A zero unit ends the text, so the 'b' of the first case is missing from its expected bytes. A
// high surrogate followed by a whole pair is replaced alone, and the pair still decodes.
TEST(GeneratorText, Utf8Conversion) {
    struct Case {
        std::vector<std::uint16_t> units;
        std::string utf8;
    } cases[] = {
        {{'a', 0xD83D, 0xDE00, 0, 'b'}, "\x61\xF0\x9F\x98\x80"},
        {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0xDC00, 'x'}, "\xEF\xBF\xBDx"},           // a lone low surrogate
        {{0xD800, 'x'}, "\xEF\xBF\xBDx"},           // a high surrogate before something else
        {{0xD800, 0xD801, 0xDC01}, "\xEF\xBF\xBD\xF0\x90\x90\x81"},
        {{'y', 0xDBFF}, "y"},                       // a high surrogate as the last unit ends the text
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(GeneratorTextToUtf8(c.units)), Hex(c.utf8));
}

std::string IconvUtf8(const std::vector<std::uint16_t>& units) {
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    std::string in;
    for (std::uint16_t u : units) in += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    // Four bytes per unit always suffice: a lone unit gives at most three, a surrogate pair four
    // for its two units. iconv counts room down as it writes, which gives the final length.
    std::string out(units.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    const std::size_t result = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    EXPECT_NE(result, static_cast<std::size_t>(-1));
    out.resize(out.size() - room);
    return out;
}

// Well-formed UTF-16 without NULs converts as the system's converter does.
TEST(GeneratorText, AgreesWithIconvOnWellFormedText) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> kind(0, 3);
    // The ranges start at 1 because a zero unit would end our conversion but not iconv's. D800 to
    // DFFF is left out, so surrogates come only as the pairs built below.
    std::uniform_int_distribution<std::uint32_t> ascii(1, 0x7F), bmp(1, 0xD7FF), upper(0xE000, 0xFFFF), astral(0x10000, 0x10FFFF);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint16_t> units;
        for (int i = 0; i < 40; ++i) {
            switch (kind(random)) {
            case 0: units.push_back(static_cast<std::uint16_t>(ascii(random))); break;
            case 1: units.push_back(static_cast<std::uint16_t>(bmp(random))); break;
            case 2: units.push_back(static_cast<std::uint16_t>(upper(random))); break;
            default: {
                // U+1F600 leaves c = 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits
                // 0x200 give 0xDE00.
                const std::uint32_t c = astral(random) - 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
            }
            }
        }
        ASSERT_EQ(Hex(GeneratorTextToUtf8(units)), Hex(IconvUtf8(units)));
    }
}

} // namespace
} // namespace wk::qzic
