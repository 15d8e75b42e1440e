// CCITT decoding on hand-coded strips (ITU-T T.4 / T.6 code words written out bit by bit).
// Images are WhiteIsZero, so '.' is a 0 bit and '#' a 1 bit.
#include <gtest/gtest.h>

#include <string>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

constexpr const char* kEol = "000000000001";
const std::string kEofb = std::string(kEol) + kEol;

struct FaxImage {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t compression;
    std::vector<std::string> strips;
    std::uint32_t rowsPerStrip = 0;       // 0: one strip for the image
    std::optional<std::uint32_t> t4;      // T4Options as SHORT
    bool bigEndian = false;
    bool withLength = true;               // write ImageLength at all
    std::uint16_t fillOrder = 1;
};

std::vector<std::uint8_t> Build(const FaxImage& f) {
    TiffBuilder b(f.bigEndian);
    b.Long(256, f.width).Short(258, 1).Short(259, f.compression).Short(262, 0);
    if (f.withLength) b.Long(257, f.height);
    if (f.rowsPerStrip) b.Long(278, f.rowsPerStrip);
    if (f.t4) b.Short(292, *f.t4);
    if (f.fillOrder != 1) b.Short(266, f.fillOrder);
    for (const auto& s : f.strips) b.Strip(Bits(s));
    return b.Build();
}

std::vector<std::string> Rows(const Decoded& d) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < d.info.height; ++y) rows.push_back(d.Row(y));
    return rows;
}

using Picture = std::vector<std::string>;

// Group 4, 16 wide: a white row, then two rows with black at 4..7 (horizontal mode, then
// vertical modes against the row above), then the end-of-facsimile block.
const std::string kG4Three = "1" "001 1011 011 1" "1 1 1" + kEofb;
const Picture kThreeRows = {"................", "....####........", "....####........"};

TEST(TiffFax, Group4EndsAtTheEofbWithoutError) {
    for (bool be : {false, true}) {
        auto file = Build({16, 3, 4, {kG4Three}, 0, {}, be});
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result, Result::Ok);
        EXPECT_EQ(Rows(d), kThreeRows);
    }
}

TEST(TiffFax, FillOrderTwoReversesTheBitsOfEachByte) {
    auto bytes = Bits(kG4Three);
    std::string reversed;
    for (std::uint8_t b : bytes)
        for (int i = 0; i < 8; ++i) reversed += (b >> i) & 1 ? '1' : '0';
    FaxImage f{16, 3, 4, {reversed}};
    f.fillOrder = 2;
    auto file = Build(f);
    EXPECT_EQ(Rows(Decode(file)), kThreeRows);
}

TEST(TiffFax, EveryGroup4StripStartsFromAWhiteReferenceLine) {
    // The middle strip's three V0 codes give a white row against a white reference; against
    // the row above they would repeat its black run.
    auto file = Build({16, 3, 4, {"001 1011 011 1", "1 1 1", "001 1011 011 1"}, 1});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"....####........", "................", "....####........"}));
}

TEST(TiffFax, HeightIsDiscoveredAndWrittenBackIntoTheFile) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be);
        auto file = Build({16, 0, 4, {kG4Three}, 0, {}, be});
        ImageInfo info;
        ASSERT_EQ(ReadTiffInfo(file, info), Result::Ok);
        EXPECT_EQ(info.height, 3u);
        const auto entry = FindEntry(file, 257);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->type, kLong);
        EXPECT_EQ(entry->value, 3u);
        // The patched file decodes as an ordinary image.
        EXPECT_EQ(Rows(Decode(file)), kThreeRows);

        // Decoding straight away discovers the height as well.
        auto fresh = Build({16, 0, 4, {kG4Three}, 0, {}, be});
        const Decoded d = Decode(fresh);
        ASSERT_EQ(d.result, Result::Ok);
        EXPECT_EQ(Rows(d), kThreeRows);
        EXPECT_EQ(FindEntry(fresh, 257)->value, 3u);
    }
}

TEST(TiffFax, DiscoveredHeightGrowsTheBufferPastTwoHundredRows) {
    std::string strip = "001 1011 011";
    for (int i = 1; i < 250; ++i) strip += "11"; // V0 V0: the row above again
    auto file = Build({8, 0, 4, {strip + kEofb}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    ASSERT_EQ(d.info.height, 250u);
    for (std::uint32_t y : {0u, 199u, 200u, 249u}) EXPECT_EQ(d.Row(y), "....####") << y;
}

TEST(TiffFax, MissingImageLengthCannotBeDiscovered) {
    FaxImage f{16, 0, 4, {kG4Three}};
    f.withLength = false;
    auto file = Build(f);
    ImageInfo info;
    EXPECT_EQ(ReadTiffInfo(file, info), Result::Malformed);
}

TEST(TiffFax, Group3EolInFrontOfEveryRowAndDoubleEolGivesAWhiteRow) {
    const std::string strip = std::string(kEol) + "00110101 000101" + kEol + kEol + kEol + "0111 0010";
    auto file = Build({8, 3, 3, {strip}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"########", "........", "..######"}));
}

TEST(TiffFax, Group3EolWhereABlackRunIsDueLeavesTheRestWhite) {
    const std::string strip = std::string(kEol) + "0111" + kEol + kEol + "00110101 000101";
    auto file = Build({8, 2, 3, {strip}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"........", "########"}));
}

TEST(TiffFax, Group3TwoDimensionalRowsNeedTheirEol) {
    // With EOLs: a one-dimensional black row, then a two-dimensional row copying it.
    const std::string good = std::string(kEol) + "1 00110101 000101" + kEol + "0 1 1";
    auto file = Build({8, 2, 3, {good}, 0, 1u});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"########", "########"}));

    auto missing = Build({8, 2, 3, {"1 10011 1 10011"}, 0, 1u});
    EXPECT_EQ(Decode(missing).result, Result::BadFaxCode);
}

TEST(TiffFax, ByteAlignedEolsSetTheFillBitsOptionInTheFile) {
    // 4 fill bits before the first EOL, 7 before the second: both EOLs end on byte boundaries.
    const std::string strip = std::string("0000") + kEol + "10011" + "0000000" + kEol + "00110101 000101";
    auto file = Build({8, 2, 3, {strip}, 0, 0u});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"........", "########"}));
    const auto entry = FindEntry(file, 292);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, kLong);
    EXPECT_EQ(entry->value, 4u);
}

TEST(TiffFax, FillOfAWholeZeroByteBeforeAnEolIsInvalid) {
    // White 4, then twelve zeros that end exactly on a byte boundary.
    auto file = Build({8, 1, 3, {"1011 000000000000 0001"}});
    EXPECT_EQ(Decode(file).result, Result::BadFaxCode);
}

TEST(TiffFax, HorizontalModeReadsTheEmptySecondRunAtTheRowEnd) {
    // Row 0: white 8 and black 0. Row 1 must start right after the black 0.
    auto file = Build({8, 2, 4, {"001 10011 0000110111" "001 0111 0010"}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"........", "..######"}));
}

TEST(TiffFax, VerticalModeEndingPastTheRowIsAnError) {
    // Row 1: V0 to b1 = 2, then VR3 from b1 = 6 would reach 9 in a row of 8: the row does not
    // fit its width, so the page is refused rather than clipped. VR2 reaches 8 exactly.
    auto file = Build({8, 3, 4, {"001 0111 011 1" "1 0000011" "001 10011 0000110111"}});
    EXPECT_EQ(Decode(file).result, Result::BadFaxCode);
    file = Build({8, 3, 4, {"001 0111 011 1" "1 000011" "001 10011 0000110111"}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"..####..", "..######", "........"}));
}

TEST(TiffFax, UncompressedModeInsideATwoDimensionalRow) {
    // Enter, "01": white + black, "1": black, exit to white, V0 to the end.
    auto file = Build({8, 1, 4, {"0000001111 01 1 00000010 1"}});
    Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{".##....."}));

    // Five whites run over the end of a 4-pixel row into the next one.
    file = Build({4, 2, 4, {"0000001111 000001 1 00000010 1"}});
    d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"....", ".#.."}));

    // Whites after a black pixel, then exit to white: the row stays white from the whites on.
    file = Build({8, 1, 4, {"0000001111 1 000001 00000010 1"}});
    d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"#......."}));
}

TEST(TiffFax, ModifiedHuffmanRowsStartOnByteBoundaries) {
    auto file = Build({8, 2, 2, {"10011 000" "00110101 000101"}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"........", "########"}));
}

TEST(TiffFax, EolOutsideGroup3IsARunToTheRowEnd) {
    auto file = Build({8, 1, 2, {std::string("0111") + kEol}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"..######"}));
}

TEST(TiffFax, InvalidRunCodesAreRefused) {
    for (std::uint32_t compression : {2u, 3u}) {
        auto file = Build({8, 1, compression, {"000000001 1111"}}); // one-dimensional extension
        EXPECT_EQ(Decode(file).result, Result::BadFaxCode) << compression;
    }
}

TEST(TiffFax, DataEndingInsideARowLeavesTheRestWhite) {
    // Height 3 but only one row coded, and that row stops after white 2 + black 2.
    auto file = Build({8, 3, 2, {"0111 11"}});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(Rows(d), (Picture{"..##....", "........", "........"}));
}

TEST(TiffFax, RowLeftUnfinishedByAStripIsTakenUpByTheNext) {
    // 256 wide, two rows per strip. Strip 0: a white row, then white 200 + black 10 and the data
    // ends; the unfinished row stays where it is and strip 1's white row is decoded over it.
    const std::string strip0 = "0110111 00110101" "0" "010111 10011 0000100";
    auto file = Build({256, 3, 2, {strip0, "0110111 00110101"}, 2});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    const std::string white(256, '.');
    std::string partial = white;
    partial.replace(200, 10, 10, '#');
    EXPECT_EQ(Rows(d), (Picture{white, partial, white}));
}

} // namespace
} // namespace wk::qzic::tiff::test
