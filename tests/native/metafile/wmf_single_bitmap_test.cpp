// Locating the DIB of a single-bitmap WMF, and the playback filter.
#include <gtest/gtest.h>

#include "formats/metafile/wmf_playback_filter.h"
#include "formats/metafile/wmf_single_bitmap.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Checks that LocateSingleBitmap, given WMF bits and the byte offset of a record, finds the DIB in
// that record and splits it into header with colour table and pixels. Both parts are views into
// the bits, so the tests compare addresses as well as sizes. The offsets come from the writer
// while records are appended and stay valid in the finished bits. A separate table checks which
// action ClassifyWmfRecord picks from a function number and an optional first parameter.
TEST(LocateSingleBitmap, SplitsInfoAndPixels) {
    struct Case {
        const char* name;
        Bytes dib;
        std::size_t infoBytes, pixelBytes;
    } const cases[] = {
        {"24-bit", test::Dib(5, 3, 24), 40, 16 * 3},
        {"8-bit, full table", test::Dib(5, 3, 8), 40 + 1024, 8 * 3},
        {"8-bit, 2 colours used", test::Dib(5, 3, 8, 0, 2), 40 + 8, 8 * 3},
        {"1-bit", test::Dib(33, 2, 1), 40 + 8, 8 * 2},
        {"16-bit bit fields", test::Dib(4, -2, 16, 3), 40 + 12, 8 * 2},
        {"32-bit", test::Dib(2, 2, 32), 40, 8 * 2},
    };
    for (const Case& c : cases) {
        test::WmfWriter w;
        w.WindowOrg(0, 0);
        const std::size_t at = test::DibStretchBlt(w, c.dib, 0, 0, 100, 100, 5, 3);
        const Bytes bits = w.Finish();
        const auto found = LocateSingleBitmap(bits, at);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->function, 0x0B41);
        // The DIB starts behind 6 bytes of record header and ten parameter words: 6 + 20 = 26.
        EXPECT_EQ(found->info.data(), bits.data() + at + 26) << c.name;
        EXPECT_EQ(found->info.size(), c.infoBytes) << c.name;
        EXPECT_EQ(found->pixels.data(), found->info.data() + c.infoBytes) << c.name;
        EXPECT_EQ(found->pixels.size(), c.pixelBytes) << c.name;
        // The source size comes from the record's parameters, which are 5 x 3 in every case, even
        // where the DIB has other dimensions.
        EXPECT_EQ(found->source.width, 5);
        EXPECT_EQ(found->source.height, 3);
        EXPECT_EQ(found->colorUsage, 0);
    }
}

TEST(LocateSingleBitmap, DibBitBltDrawsTheWholeDibAndStretchDibKeepsItsUsage) {
    const Bytes dib = test::Dib(7, -4, 24);
    test::WmfWriter w;
    const std::size_t bitblt = w.Raw(0x0940, dib, {0x0020, 0x00CC, 0, 0, 4, 7, 0, 0});
    const std::size_t stretch = w.Raw(0x0F43, dib, {0x0020, 0x00CC, 1, 4, 7, 0, 0, 40, 70, 0, 0});
    const Bytes bits = w.Finish();

    const auto a = LocateSingleBitmap(bits, bitblt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->source.x, 0);
    EXPECT_EQ(a->source.width, 7);
    EXPECT_EQ(a->source.height, 4);
    // Eight parameter words put the DIB at 6 + 16 = 22; the eleven of the next record put it at 6
    // + 22 = 28.
    EXPECT_EQ(a->info.data(), bits.data() + bitblt + 22);

    const auto b = LocateSingleBitmap(bits, stretch);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->colorUsage, 1);
    EXPECT_EQ(b->info.data(), bits.data() + stretch + 28);
}

TEST(LocateSingleBitmap, RefusesWhatWouldReadPastTheRecord) {
    test::WmfWriter w;
    Bytes dib = test::Dib(5, 3, 24);
    // Two bytes are removed because the writer would pad an odd length, restoring one byte. 46 of
    // the 48 pixel bytes remain.
    const Bytes shortPixels(dib.begin(), dib.end() - 2);
    Bytes hugeTable = test::Dib(5, 3, 8);
    // Four bytes for each of 0x40000000 colours make 2^32, which is 0 in 32-bit arithmetic and
    // would look like an empty table.
    test::Set32(hugeTable, 32, 0x40000000);
    Bytes tallBitmap = test::Dib(5, 3, 24);
    // This is the smallest 32-bit integer, whose absolute value does not fit the same type.
    test::Set32(tallBitmap, 8, 0x80000000);
    Bytes negativeWidth = test::Dib(5, 3, 24);
    test::Set32(negativeWidth, 4, static_cast<std::uint32_t>(-5));
    Bytes rleTooLarge = test::Dib(5, 3, 8, 1);
    // For compressed pixels the size field matters: it claims 100000 bytes where the record holds
    // 24.
    test::Set32(rleTooLarge, 20, 100000);

    const std::size_t offsets[] = {
        test::DibStretchBlt(w, shortPixels, 0, 0, 5, 3, 5, 3),
        test::DibStretchBlt(w, hugeTable, 0, 0, 5, 3, 5, 3),
        test::DibStretchBlt(w, tallBitmap, 0, 0, 5, 3, 5, 3),
        test::DibStretchBlt(w, negativeWidth, 0, 0, 5, 3, 5, 3),
        test::DibStretchBlt(w, rleTooLarge, 0, 0, 5, 3, 5, 3),
    };
    const std::size_t line = w.LineTo(1, 1);
    const Bytes bits = w.Finish();
    for (std::size_t at : offsets) EXPECT_FALSE(LocateSingleBitmap(bits, at)) << at;
    EXPECT_FALSE(LocateSingleBitmap(bits, line)) << "no DIB blit there";
    EXPECT_FALSE(LocateSingleBitmap(bits, bits.size() - 2)) << "no record fits";
    // Adding even a record header's 6 bytes to this offset wraps around to 5, so a bounds check by
    // plain addition would pass.
    EXPECT_FALSE(LocateSingleBitmap(bits, ~std::uint64_t{0}));
}

// The first parameter counts only for some functions: 9 stops playback for 0x0026 and 0x0426 and
// skips 0x0626, but 0x0213 plays with it. A missing parameter leaves 0x0626 playing.
TEST(ClassifyWmfRecord, Table) {
    struct Case {
        std::uint16_t function;
        std::optional<std::uint16_t> first;
        WmfRecordAction expected;
    } const cases[] = {
        {0x0026, 9, WmfRecordAction::Stop},      {0x0426, 9, WmfRecordAction::Stop},
        {0x0026, 8, WmfRecordAction::Play},      {0x0626, 9, WmfRecordAction::Skip},
        {0x0626, 15, WmfRecordAction::Play},     {0x0626, std::nullopt, WmfRecordAction::Play},
        {0x0234, 0, WmfRecordAction::SelectBackgroundPalette},
        {0x0213, 9, WmfRecordAction::Play},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyWmfRecord(c.function, c.first), c.expected) << c.function;
}

} // namespace
} // namespace wk::qzic
