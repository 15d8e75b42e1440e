// The SVG number and length grammar: viewBox lists, the matcher against the regular expression,
// long values and lengths with units.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>

#include "formats/svg/svg_size.h"

namespace wk::qzic {
namespace {

// The pattern applied by the standard library's ECMAScript engine, as the reference for the
// hand-written matcher (usable only on short texts: it recurses per repeated character).
std::vector<float> ReferenceNumbers(const std::string& text) {
    // Compiled once and shared by all calls. The trailing \w* swallows a unit or a broken exponent
    // into the same match, so "10px" and "3e" each give one number.
    static const std::regex pattern(R"(([-+]?\d*\.?\d+)(?:[eE]([-+]?\d+))?\w*)", std::regex::ECMAScript);
    std::vector<float> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::string match = it->str();
        char* end = nullptr;
        errno = 0;
        // The whole match is converted, not the captured groups: in "0x10" the groups hold only 0,
        // but strtof reads 16.
        const float value = std::strtof(match.c_str(), &end);
        // strtof sets errno only on failure, hence the reset before it. ERANGE covers overflow and
        // underflow alike, and either drops the rest of the text, not just that number.
        if (end == match.c_str() || errno == ERANGE) break;
        numbers.push_back(value);
    }
    return numbers;
}

// The size check is fatal, so the loop can index both lists. It leaves only this helper, not the
// calling test.
void ExpectSameNumbers(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& text) {
    ASSERT_EQ(actual.size(), expected.size()) << '"' << text << '"';
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << text;
        } else {
            EXPECT_EQ(actual[i], expected[i]) << '"' << text << "\" #" << i;
        }
    }
}

TEST(SvgNumbers, ViewBoxLists) {
    struct Case {
        std::string text;
        std::vector<float> numbers;
    } cases[] = {
        {"0 0 300 150", {0, 0, 300, 150}},
        {"0,0,300,150", {0, 0, 300, 150}},
        {"-1.5-2.5+3e2 .5", {-1.5f, -2.5f, 300, 0.5f}},
        {"1e+2 2E-1 3e 4.", {100, 0.2f, 3, 4}},
        {"10px,20pt 30%", {10, 20, 30}},
        {"1.2.3", {1.2f, 0.3f}},
        {"1e99 5", {}}, // out of range ends the list
        {"7 1e-60 5", {7}},
        {"0x10 1", {16, 1}}, // the conversion reads what strtof reads
        {"none", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ExpectSameNumbers(ViewBoxNumbers(c.text), c.numbers, c.text);
        ExpectSameNumbers(ViewBoxNumbers(c.text), ReferenceNumbers(c.text), c.text);
    }
}

TEST(SvgNumbers, MatcherAgreesWithTheRegularExpression) {
    // Doubled characters come up more often. The upper bound of pick is sizeof - 2 because sizeof
    // counts the closing NUL.
    static constexpr char Alphabet[] = "0123456789..--++eE eE,x_a%\t";
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2), length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text(length(random), ' ');
        for (char& c : text) c = Alphabet[pick(random)];
        ExpectSameNumbers(ViewBoxNumbers(text), ReferenceNumbers(text), text);
        // Without this, a size mismatch would be reported again for each later round.
        if (HasFatalFailure()) return;
    }
}

TEST(SvgNumbers, LongValuesDoNotExhaustTheStack) {
    // Expected values are written out here because the regex reference would recurse once per
    // digit.
    const std::string digits(4'000'000, '7');
    const auto numbers = ViewBoxNumbers(digits + " 1");
    EXPECT_TRUE(numbers.empty()) << "a number beyond float range ends the list";
    const auto small = ViewBoxNumbers("0." + digits + " 2");
    ASSERT_EQ(small.size(), 2u);
    EXPECT_FLOAT_EQ(small[0], 0.7777778f);
}

TEST(SvgNumbers, Lengths) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"10cm", 10 * 96.0f / 2.54f}, {"5mm", 5 * 96.0f / 25.4f}, {"1in", 96}, {"2pc", 32}, {"12pt", 16},
        {"7px", 7},                   {"50%", 50},                {"3em", 3},  {" 8", 8},   {"9 cm", 9 * 96.0f / 2.54f},
        {"10cm ", 10},                {"10CM", 10},               {"abc", 0},  {"", 0},     {"1e60in", 0},
    };
    // Compared exactly, so the table computes its values in float. The unit must end the text and
    // be lower case: "10cm " and "10CM" both give a plain 10.
    for (const auto& c : cases) EXPECT_EQ(SvgLength(c.text), c.value) << c.text;
}

} // namespace
} // namespace wk::qzic
