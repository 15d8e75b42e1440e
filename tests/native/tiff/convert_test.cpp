// The pixel converters on hand-built rasters: depths, scaling rules, colour tables.
#include <gtest/gtest.h>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

using Rgb = std::array<int, 3>;

class Converter : public ::testing::TestWithParam<bool> {
protected:
    Decoded Run(TiffBuilder& b) {
        file_ = b.Build();
        return Decode(file_);
    }
    std::vector<std::uint8_t> file_;
};
INSTANTIATE_TEST_SUITE_P(Tiff, Converter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// Two 16-bit samples in the file's byte order.
std::vector<std::uint8_t> Samples16(bool bigEndian, std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values) {
        const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

TEST_P(Converter, SixteenBitGreyShowsTheHighByteOfEachSample) {
    TiffBuilder b(GetParam());
    b.Image(3, 1, 16, 1, 1).Strip(Samples16(GetParam(), {0x12FF, 0xAB01, 0xFFFF}));
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 0x12);
    EXPECT_EQ(d.Grey(1, 0), 0xAB);
    EXPECT_EQ(d.Grey(2, 0), 0xFF);
}

// Full scale is 255 at every depth (v * 255 / (2^bits - 1), rounded); a plain division by 2^bits
// would show white as 127 at 1 bit and 254 at 8.
TEST_P(Converter, RgbOfAnyDepthScalesFullScaleTo255) {
    struct Case {
        std::uint32_t bits;
        std::vector<std::uint8_t> strip; // one pixel: full red, zero green, middle or low blue
        Rgb expected;
    };
    const Case cases[] = {
        {1, Bits("1 0 1"), {255, 0, 255}},
        {2, Bits("11 00 01"), {255, 0, 85}},
        {4, Bits("1111 0000 0111"), {255, 0, 119}},
        {16, Samples16(GetParam(), {0xFFFF, 0, 0x8000}), {255, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        TiffBuilder b(GetParam());
        b.Image(1, 1, c.bits, 1, 2).Tag(258, kShort, {c.bits, c.bits, c.bits}).Short(277, 3).Strip(c.strip);
        const Decoded d = Run(b);
        ASSERT_EQ(d.result, Result::Ok);
        EXPECT_EQ(d.Rgb(0, 0), c.expected);
    }
}

TEST_P(Converter, MixedDepthsScaleEachChannelByItsOwnDepth) {
    TiffBuilder b(GetParam());
    // 5-6-5: red 16 of 31, green 63 of 63, blue 1 of 31, packed MSB first.
    b.Image(1, 1, 5, 1, 2).Tag(258, kShort, {5, 6, 5}).Short(277, 3).Strip(Bits("10000 111111 00001"));
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (Rgb{132, 255, 8}));
}

TEST_P(Converter, CmykIsInvertedAndDarkenedByBlack) {
    TiffBuilder fast(GetParam());
    fast.Image(3, 1, 8, 1, 5).Tag(258, kShort, {8, 8, 8, 8}).Short(277, 4)
        .Strip({255, 0, 0, 0, 0, 0, 0, 255, 0, 128, 0, 51});
    Decoded d = Run(fast);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (Rgb{0, 255, 255}));
    EXPECT_EQ(d.Rgb(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(d.Rgb(2, 0), (Rgb{204, 101, 204})); // k = 204: (255 - 128) * 204 / 255 = 101

    // Other depths: (1 - C / 2^bits) x (1 - K / 2^bits) x 255, truncated.
    TiffBuilder slow(GetParam());
    slow.Image(1, 1, 4, 1, 5).Tag(258, kShort, {4, 4, 4, 4}).Short(277, 4).Strip(Bits("1111 0000 1000 0100"));
    d = Run(slow);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (Rgb{11, 191, 95}));
}

TEST_P(Converter, ExtraSamplesAreStepped) {
    TiffBuilder b(GetParam());
    // 4-bit grey with a 4-bit extra sample: the generic unpacker must skip the extra bits.
    b.Image(3, 1, 4, 1, 1).Tag(258, kShort, {4, 4}).Short(277, 2).Strip(Bits("1111 0000 0000 1111 0101 1010"));
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 255);
    EXPECT_EQ(d.Grey(1, 0), 0);
    EXPECT_EQ(d.Grey(2, 0), 85);
}

TEST_P(Converter, PaletteTakesTheHighByteOfTheColorMap) {
    TiffBuilder b(GetParam());
    // 2-bit palette (generic path): red, green, blue tables of four 16-bit entries.
    b.Image(4, 1, 2, 1, 3)
        .Tag(320, kShort, {0x0000, 0xFF00, 0x1234, 0x00FF, 0x0000, 0x8000, 0x5678, 0x0000, 0x0000, 0x0100, 0x9ABC, 0xFFFF})
        .Strip(Bits("00 01 10 11"));
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(d.Rgb(1, 0), (Rgb{0xFF, 0x80, 0x01}));
    EXPECT_EQ(d.Rgb(2, 0), (Rgb{0x12, 0x56, 0x9A}));
    EXPECT_EQ(d.Rgb(3, 0), (Rgb{0x00, 0x00, 0xFF}));
}

TEST_P(Converter, GrayResponseCurveGivesTheGreyLevels) {
    TiffBuilder b(GetParam());
    // Unit 2: hundredths. g = curve * 255 / 200.
    b.Image(4, 1, 2, 1, 1).Tag(291, kShort, {0, 100, 150, 200}).Strip(Bits("00 01 10 11"));
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 0);
    EXPECT_EQ(d.Grey(1, 0), 127);
    EXPECT_EQ(d.Grey(2, 0), 191);
    EXPECT_EQ(d.Grey(3, 0), 255);
}

// FillOrder 2: the first pixel is in the lowest bit of each byte, also in uncompressed data.
TEST_P(Converter, FillOrderTwoReversesUncompressedBits) {
    TiffBuilder b(GetParam());
    b.Image(8, 1, 1, 1, 1).Short(266, 2).Strip({0xF0});
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Row(0), "####....");
}

// A row the same as the one above shows the same: compared once both are in reading order, a
// row that is the one above with each byte's bits reversed does not count as the same.
TEST_P(Converter, FillOrderTwoRowsAreComparedInReadingOrder) {
    TiffBuilder b(GetParam());
    std::vector<std::uint8_t> strip(8, 0x0F);
    strip.insert(strip.end(), 8, 0xF0);
    strip.insert(strip.end(), 8, 0xF0);
    b.Image(64, 3, 1, 1, 0).Short(266, 2).Strip(strip);
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    std::string first, other;
    for (int i = 0; i < 8; ++i) first += "####....", other += "....####";
    EXPECT_EQ(d.Row(0), first);
    EXPECT_EQ(d.Row(1), other);
    EXPECT_EQ(d.Row(2), other);
}

TEST_P(Converter, RowsArePaddedToFourBytesAndTopDown) {
    TiffBuilder b(GetParam());
    b.Image(5, 2, 8, 1, 1).Strip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const Decoded d = Run(b);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.stride, 16u);
    EXPECT_EQ(d.Grey(0, 0), 1);
    EXPECT_EQ(d.Grey(4, 1), 10);
    EXPECT_EQ(d.bgr[15], 0);
}

} // namespace
} // namespace wk::qzic::tiff::test
