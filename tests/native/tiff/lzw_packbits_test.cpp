// LZW (with Predictor 2) and PackBits on hand-made strips.
#include <gtest/gtest.h>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

constexpr std::uint32_t kClear = 256, kEoi = 257;

// An 8-bit BlackIsZero image of the given size and strips.
Decoded Grey(std::uint32_t w, std::uint32_t h, std::uint32_t compression, std::vector<std::vector<std::uint8_t>> strips,
             std::uint32_t rowsPerStrip = 0) {
    TiffBuilder b;
    b.Image(w, h, 8, compression, 1);
    if (rowsPerStrip) b.Long(278, rowsPerStrip);
    for (auto& s : strips) b.Strip(std::move(s));
    auto file = b.Build();
    return Decode(file);
}

std::vector<int> Pixels(const Decoded& d) {
    std::vector<int> v;
    for (std::uint32_t y = 0; y < d.info.height; ++y)
        for (std::uint32_t x = 0; x < d.info.width; ++x) v.push_back(d.Grey(x, y));
    return v;
}

TEST(TiffLzw, DecodesLiteralsTableStringsAndTheCodeJustBeingDefined) {
    // 'a' 'b' define 258 = "ab"; 258 defines 259 = "ba"; 260 is the entry being defined by
    // this very code: the previous string "ab" plus its own first byte.
    const Decoded d = Grey(8, 1, 5, {LzwCodes({kClear, 'a', 'b', 258, 260, kEoi})});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{'a', 'b', 'a', 'b', 'a', 'b', 'a', 0}));
}

TEST(TiffLzw, WidthGrowsOneCodeEarly) {
    // 300 literals after a Clear cross the switch to 10-bit codes at the 254th code.
    std::vector<std::uint32_t> codes = {kClear};
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) {
        codes.push_back(static_cast<std::uint32_t>(i * 7 % 256));
        expected.push_back(i * 7 % 256);
    }
    codes.push_back(kEoi);
    const Decoded d = Grey(300, 1, 5, {LzwCodes(codes)});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), expected);
}

TEST(TiffLzw, StripWithoutEoiEndsWithItsBytes) {
    const Decoded d = Grey(3, 1, 5, {LzwCodes({kClear, 9, 8, 7})});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{9, 8, 7}));
}

TEST(TiffLzw, FaultsAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> codes;
    };
    const Case cases[] = {
        {"more bytes than the strip holds", {kClear, 1, 2, 3, kEoi}},
        {"first code not Clear", {1, 2, kEoi}},
        {"code beyond the next table entry", {kClear, 1, 300, kEoi}},
        {"string longer than the rest of the strip", {kClear, 1, 1, 258, kEoi}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grey(2, 1, 5, {LzwCodes(c.codes)}).result, Result::Malformed);
    }
}

TEST(TiffLzw, LongStringsOfTheCodeJustBeingDefinedEndExactlyAtTheStrip) {
    // 258 = "12", then each code is the one being defined: the previous string plus its first
    // byte, "121", "1211" ... up to 11 bytes, the last ending on the strip's last byte. Two strips:
    // the first ends inside the buffer, the second at its end.
    std::vector<std::uint32_t> codes = {kClear, '1', '2', 258};
    std::string expected = "1212";
    for (std::uint32_t code = 260, length = 3; length <= 11; ++code, ++length) {
        codes.push_back(code);
        expected += "12" + std::string(length - 2, '1');
    }
    codes.push_back(kEoi);
    const auto width = static_cast<std::uint32_t>(expected.size());
    const Decoded d = Grey(width, 2, 5, {LzwCodes(codes), LzwCodes(codes)}, 1);
    ASSERT_EQ(d.result, Result::Ok);
    std::vector<int> twice(expected.begin(), expected.end());
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(Pixels(d), twice);
}

TEST(TiffLzw, AFullTableTakesOnlyClearOrEoi) {
    // Literals from a Clear until the table holds entry 4093: every width switch on the way;
    // the next code, read at 12 bits, may only restart or end the strip.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> tail;
        Result result;
    };
    const Case cases[] = {
        {"Clear, then on at 9 bits", {kClear, 'x', 'y', kEoi}, Result::Ok},
        {"EOI", {kEoi}, Result::Ok},
        {"the strip's bytes ending", {}, Result::Ok},
        {"a literal", {'x', kEoi}, Result::Malformed},
        {"a table string", {300, kEoi}, Result::Malformed},
    };
    std::vector<std::uint32_t> filled = {kClear};
    std::vector<int> expected;
    for (std::uint32_t i = 0; i < 4093 - 258 + 2; ++i) {
        filled.push_back(i * 13 % 256);
        expected.push_back(static_cast<int>(i * 13 % 256));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> codes = filled;
        codes.insert(codes.end(), c.tail.begin(), c.tail.end());
        std::vector<int> pixels = expected;
        if (c.tail.size() > 2) pixels.insert(pixels.end(), {'x', 'y'});
        // Room for what a refused code would write, so that only the table can refuse it.
        const std::size_t room = c.result == Result::Ok ? 0 : 2;
        const Decoded d = Grey(static_cast<std::uint32_t>(pixels.size() + room), 1, 5, {LzwCodes(codes)});
        ASSERT_EQ(d.result, c.result);
        if (c.result == Result::Ok) {
            EXPECT_EQ(Pixels(d), pixels);
        }
    }
}

TEST(TiffLzw, StripsAreLaidEndToEnd) {
    const Decoded d = Grey(2, 2, 5, {LzwCodes({kClear, 1, 2, kEoi}), LzwCodes({kClear, 3, 4, kEoi})}, 1);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{1, 2, 3, 4}));
}

TEST(TiffLzw, PredictorTwoAddsTheSampleOnePixelToTheLeft) {
    TiffBuilder b;
    b.Image(3, 2, 8, 5, 2).Tag(258, kShort, {8, 8, 8}).Short(277, 3).Short(317, 2)
        .Strip(LzwCodes({kClear, 10, 20, 30, 1, 2, 3, 250, 10, 0, 100, 100, 100, 0, 0, 1, 0, 0, 1, kEoi}));
    auto file = b.Build();
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(d.Rgb(1, 0), (std::array<int, 3>{11, 22, 33}));
    EXPECT_EQ(d.Rgb(2, 0), (std::array<int, 3>{5, 32, 33})); // modulo 256
    EXPECT_EQ(d.Rgb(0, 1), (std::array<int, 3>{100, 100, 100}));
    EXPECT_EQ(d.Rgb(2, 1), (std::array<int, 3>{100, 100, 102}));
}

TEST(TiffLzw, PredictorTwoNeedsEightBitSamples) {
    TiffBuilder b;
    b.Image(1, 1, 16, 5, 2).Tag(258, kShort, {16, 16, 16}).Short(277, 3).Short(317, 2).Strip(LzwCodes({kClear, kEoi}));
    auto file = b.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);
}

TEST(TiffPackBits, RunsAndLiteralsAreCutAtTheRowEnd) {
    // A run of 6 over a 4-byte row: the row gets 4, the rest is dropped; the next row starts
    // with the next header.
    std::vector<std::uint8_t> strip = {static_cast<std::uint8_t>(-5), 0x11, 3, 1, 2, 3, 4, 9, 9};
    Decoded d = Grey(4, 2, 32773, {strip});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{0x11, 0x11, 0x11, 0x11, 1, 2, 3, 4}));

    // A literal of 6 over the same rows.
    strip = {5, 1, 2, 3, 4, 5, 6, 0, 7, 0, 8, 1, 9, 10};
    d = Grey(4, 2, 32773, {strip});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10}));
}

TEST(TiffPackBits, HeaderMinus128IsSkipped) {
    const std::vector<std::uint8_t> strip = {0x80, 0x80, 1, 5, 6, 0xFF, 7};
    const Decoded d = Grey(4, 1, 32773, {strip});
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{5, 6, 7, 7}));
}

TEST(TiffPackBits, InputRunningOutFinishesThePartialRow) {
    // The literal claims 4 bytes but 2 remain; a header as the last byte is ignored.
    const Decoded d = Grey(4, 2, 32773, {{3, 1, 2}, {0x7F}}, 1);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Pixels(d), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace wk::qzic::tiff::test
