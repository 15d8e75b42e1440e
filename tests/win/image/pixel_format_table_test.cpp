// The pixel format table: the published GUIDs in their rows, its sort order, unknown formats,
// the alpha flags and the conversion targets.
#include <gtest/gtest.h>

#include "image/pixel_format_table.h"

#include <wincodec.h>

#include <cstring>

namespace wk::qzic::test {
namespace {

struct PublishedFormat {
    // The row is spelled out in each entry, so a shifted or swapped row in the table shows up as a
    // mismatch at a known number.
    std::int32_t row;
    const GUID* guid;
};

// The GUIDs as the SDK headers publish them, row by row.
const PublishedFormat published[] = {
    {0, &GUID_WICPixelFormat48bppBGRFixedPoint},
    {1, &GUID_WICPixelFormat64bppRGB},
    {2, &GUID_WICPixelFormat8bppAlpha},
    {3, &GUID_WICPixelFormatDontCare},
    {4, &GUID_WICPixelFormat1bppIndexed},
    {5, &GUID_WICPixelFormat2bppIndexed},
    {6, &GUID_WICPixelFormat4bppIndexed},
    {7, &GUID_WICPixelFormat8bppIndexed},
    {8, &GUID_WICPixelFormatBlackWhite},
    {9, &GUID_WICPixelFormat2bppGray},
    {10, &GUID_WICPixelFormat4bppGray},
    {11, &GUID_WICPixelFormat8bppGray},
    {12, &GUID_WICPixelFormat16bppBGR555},
    {13, &GUID_WICPixelFormat16bppBGR565},
    {14, &GUID_WICPixelFormat16bppGray},
    {15, &GUID_WICPixelFormat24bppBGR},
    {16, &GUID_WICPixelFormat24bppRGB},
    {17, &GUID_WICPixelFormat32bppBGR},
    {18, &GUID_WICPixelFormat32bppBGRA},
    {19, &GUID_WICPixelFormat32bppPBGRA},
    {20, &GUID_WICPixelFormat32bppGrayFloat},
    {21, &GUID_WICPixelFormat48bppRGBFixedPoint},
    {22, &GUID_WICPixelFormat16bppGrayFixedPoint},
    {23, &GUID_WICPixelFormat32bppBGR101010},
    {24, &GUID_WICPixelFormat48bppRGB},
    {25, &GUID_WICPixelFormat64bppRGBA},
    {26, &GUID_WICPixelFormat64bppPRGBA},
    {27, &GUID_WICPixelFormat96bppRGBFixedPoint},
    {28, &GUID_WICPixelFormat128bppRGBAFloat},
    {29, &GUID_WICPixelFormat128bppPRGBAFloat},
    {30, &GUID_WICPixelFormat128bppRGBFloat},
    {31, &GUID_WICPixelFormat32bppCMYK},
    {32, &GUID_WICPixelFormat64bppRGBAFixedPoint},
    {33, &GUID_WICPixelFormat128bppRGBAFixedPoint},
    {34, &GUID_WICPixelFormat64bppCMYK},
    {35, &GUID_WICPixelFormat24bpp3Channels},
    {36, &GUID_WICPixelFormat32bpp4Channels},
    {37, &GUID_WICPixelFormat40bpp5Channels},
    {38, &GUID_WICPixelFormat48bpp6Channels},
    {39, &GUID_WICPixelFormat56bpp7Channels},
    {40, &GUID_WICPixelFormat64bpp8Channels},
    {41, &GUID_WICPixelFormat48bpp3Channels},
    {42, &GUID_WICPixelFormat64bpp4Channels},
    {43, &GUID_WICPixelFormat80bpp5Channels},
    {44, &GUID_WICPixelFormat96bpp6Channels},
    {45, &GUID_WICPixelFormat112bpp7Channels},
    {46, &GUID_WICPixelFormat128bpp8Channels},
    {47, &GUID_WICPixelFormat40bppCMYKAlpha},
    {48, &GUID_WICPixelFormat80bppCMYKAlpha},
    {49, &GUID_WICPixelFormat32bpp3ChannelsAlpha},
    {50, &GUID_WICPixelFormat40bpp4ChannelsAlpha},
    {51, &GUID_WICPixelFormat48bpp5ChannelsAlpha},
    {52, &GUID_WICPixelFormat56bpp6ChannelsAlpha},
    {53, &GUID_WICPixelFormat64bpp7ChannelsAlpha},
    {54, &GUID_WICPixelFormat72bpp8ChannelsAlpha},
    {55, &GUID_WICPixelFormat64bpp3ChannelsAlpha},
    {56, &GUID_WICPixelFormat80bpp4ChannelsAlpha},
    {57, &GUID_WICPixelFormat96bpp5ChannelsAlpha},
    {58, &GUID_WICPixelFormat112bpp6ChannelsAlpha},
    {59, &GUID_WICPixelFormat128bpp7ChannelsAlpha},
    {60, &GUID_WICPixelFormat144bpp8ChannelsAlpha},
    {61, &GUID_WICPixelFormat64bppRGBAHalf},
    {62, &GUID_WICPixelFormat48bppRGBHalf},
    {63, &GUID_WICPixelFormat32bppRGBE},
    {64, &GUID_WICPixelFormat16bppGrayHalf},
    {65, &GUID_WICPixelFormat32bppGrayFixedPoint},
    {66, &GUID_WICPixelFormat64bppRGBFixedPoint},
    {67, &GUID_WICPixelFormat128bppRGBFixedPoint},
    {68, &GUID_WICPixelFormat64bppRGBHalf},
    {69, &GUID_WICPixelFormat8bppCb},
    {70, &GUID_WICPixelFormat16bppBGRA5551},
    {71, &GUID_WICPixelFormat32bppRGBA},
    {72, &GUID_WICPixelFormat16bppYQuantizedDctCoefficients},
    {73, &GUID_WICPixelFormat64bppBGRAFixedPoint},
    {74, &GUID_WICPixelFormat32bppPRGBA},
    {75, &GUID_WICPixelFormat8bppCr},
    {76, &GUID_WICPixelFormat8bppY},
    {77, &GUID_WICPixelFormat32bppR10G10B10A2HDR10},
    {78, &GUID_WICPixelFormat16bppCbQuantizedDctCoefficients},
    {79, &GUID_WICPixelFormat16bppCbCr},
    {80, &GUID_WICPixelFormat32bppRGBA1010102},
    {81, &GUID_WICPixelFormat64bppBGRA},
    {82, &GUID_WICPixelFormat48bppBGR},
    {83, &GUID_WICPixelFormat64bppPBGRA},
    {84, &GUID_WICPixelFormat96bppRGBFloat},
    {85, &GUID_WICPixelFormat32bppRGB},
    {86, &GUID_WICPixelFormat32bppRGBA1010102XR},
    {87, &GUID_WICPixelFormat32bppR10G10B10A2},
    {88, &GUID_WICPixelFormat64bppPRGBAHalf},
    {89, &GUID_WICPixelFormat16bppCrQuantizedDctCoefficients},
};

// Checks the table in both directions: the row number leads to the GUID, and a search for the GUID
// leads back to the same row.
TEST(PixelFormatTable, HoldsThePublishedGuidsInTheirRows) {
    const auto table = PixelFormatTable();
    // Stops the test on a wrong size, because the loop below indexes the table with the listed
    // rows; they run from 0 to 89, so 90 entries are needed.
    ASSERT_EQ(table.size(), std::size(published));
    for (const PublishedFormat& p : published) {
        EXPECT_TRUE(table[p.row].guid == *p.guid) << "row " << p.row;
        EXPECT_EQ(PixelFormatIndex(*p.guid), p.row);
    }
}

// Compares each row with the one before it. The comparison is strict, so two equal neighbours fail
// as well as two in the wrong order.
TEST(PixelFormatTable, IsSortedByTheGuidMemoryImageAsUnsignedBytes) {
    const auto table = PixelFormatTable();
    for (std::size_t i = 1; i < table.size(); ++i) {
        // The order is that of the bytes in memory, not of the printed GUID: on little-endian
        // Windows a first field of 6FDDC324 is stored as 24 C3 DD 6F. The bytes must be unsigned,
        // or 0x80 and above would sort before 0x00.
        const auto* a = reinterpret_cast<const unsigned char*>(&table[i - 1].guid);
        const auto* b = reinterpret_cast<const unsigned char*>(&table[i].guid);
        EXPECT_TRUE(std::lexicographical_compare(a, a + 16, b, b + 16)) << "rows " << i - 1 << " and " << i;
    }
}

TEST(PixelFormatTable, UnknownFormatsAreNotFound) {
    GUID below{}, above{}, between = GUID_WICPixelFormat24bppBGR;
    std::memset(&above, 0xFF, sizeof above);
    // Data4[7] is the last byte of the memory image, so the other fifteen still match a real row
    // and only the final byte tells them apart.
    between.Data4[7] = 0x3C; // the one gap in the {6FDDC324-...} series
    for (const GUID& g : {below, above, between})
        EXPECT_EQ(PixelFormatIndex(g), -1);
}

// Pins the exact set of rows with alpha without listing the rest: the number of flagged rows
// equals the length of the list, and each listed row is flagged, so no other row can be. This
// works only while the list has no duplicates.
TEST(PixelFormatTable, AlphaFlags) {
    const std::int32_t withAlpha[] = {2, 18, 19, 25, 26, 28, 29, 32, 33, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
                                      57, 58, 60, 61, 70, 71, 73, 74, 77, 80, 81, 83, 86, 87, 88};
    int count = 0;
    // Runs from one before the first row to one past the last, 89. A flag reported for -1 or 90
    // would push the count above the 34 listed rows.
    for (std::int32_t row = -1; row <= 90; ++row) count += PixelFormatHasAlpha(row);
    EXPECT_EQ(count, static_cast<int>(std::size(withAlpha)));
    for (std::int32_t row : withAlpha) EXPECT_TRUE(PixelFormatHasAlpha(row)) << row;
    // The list goes from 58 to 60: this row counts as having no alpha although its name mentions
    // it.
    EXPECT_FALSE(PixelFormatHasAlpha(59)); // 128bpp7ChannelsAlpha
}

// The cases fall into groups. Some rows are their own target, such as 7 and 79. The grey rows 20,
// 22, 64 and 65 go to 16-bit grey in row 14, row 70 goes to BGR555 in row 12, and row 67 goes to
// row 0. The remaining rows go to 24-bit BGR in row 15, and so do the numbers outside the table:
// -1, 90 and 1000.
TEST(PixelFormatTable, ConversionTargets) {
    struct Case {
        std::int32_t row, target;
    } cases[] = {{2, 2},   {7, 7},   {16, 16}, {0, 15},  {1, 15},  {17, 15}, {18, 15}, {31, 15}, {20, 14},
                 {22, 14}, {64, 14}, {65, 14}, {70, 12}, {67, 0},  {69, 69}, {72, 72}, {75, 75}, {76, 76},
                 {78, 78}, {79, 79}, {89, 89}, {88, 15}, {-1, 15}, {90, 15}, {1000, 15}};
    for (const Case& c : cases) EXPECT_EQ(ConversionTarget(c.row), c.target) << "row " << c.row;
}

} // namespace
} // namespace wk::qzic::test
