// End-record repair of WMF bits.
#include <gtest/gtest.h>

#include "formats/metafile/wmf_records.h"
#include "formats/metafile/wmf_repair.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Checks that RepairWmfEndRecord returns a corrected copy when the end record is absent or has a
// wrong size, and an empty result both for intact bits and for bits it will not repair. TwoRecords
// builds the same drawing with or without its end record, so the complete form serves as the
// expected result for the cut one.
Bytes TwoRecords(bool endRecord) {
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    w.LineTo(5, 5);
    return w.Finish(endRecord);
}

// Functions of the records a walk finds, in order.
std::vector<std::uint16_t> Functions(const Bytes& bits) {
    std::vector<std::uint16_t> out;
    WmfRecordCursor cursor(bits);
    while (auto r = cursor.Next()) out.push_back(r->function);
    return out;
}

TEST(RepairWmfEndRecord, IntactBitsNeedNothing) { EXPECT_FALSE(RepairWmfEndRecord(TwoRecords(true))); }

TEST(RepairWmfEndRecord, AppendsMissingEndRecordAndFixesHeaderSize) {
    const Bytes cut = TwoRecords(false);
    const auto fixed = RepairWmfEndRecord(cut);
    ASSERT_TRUE(fixed);
    // Comparing every byte covers the header too: its size grows from 19 to 22 words, for 38 and
    // 44 bytes.
    EXPECT_EQ(*fixed, TwoRecords(true));
    EXPECT_EQ(Functions(*fixed), (std::vector<std::uint16_t>{0x020B, 0x0213, 0x0000}));
}

TEST(RepairWmfEndRecord, IgnoresTheHeaderSizeAndCutsBehindTheLastCompleteRecord) {
    Bytes bits = TwoRecords(false);
    test::Set32(bits, 6, 1000);        // a header size that lies
    bits.insert(bits.end(), {2, 0, 0, 0, 0x13, 0x02}); // a record of size 2 ends the walk
    // The six stray bytes are dropped and a six-byte end record takes their place.
    const auto fixed = RepairWmfEndRecord(bits);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(*fixed, TwoRecords(true));
}

TEST(RepairWmfEndRecord, RewritesAMisSizedEndRecordInTheCopy) {
    Bytes bits = TwoRecords(true);
    const std::size_t eof = bits.size() - 6;
    // Seven words would be 14 bytes where only 6 remain. The function number is still 0, so the
    // size is corrected in place and nothing is appended.
    test::Set32(bits, eof, 7);
    const Bytes before = bits;
    const auto fixed = RepairWmfEndRecord(bits);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(bits, before) << "the input stays as it was";
    EXPECT_EQ(test::Get32(*fixed, eof), 3u);
    EXPECT_EQ(fixed->size(), bits.size());
}

TEST(RepairWmfEndRecord, GivesUpWhereNoRepairIsSafe) {
    Bytes runsPast = TwoRecords(false);
    runsPast.insert(runsPast.end(), {40, 0, 0, 0, 0x13, 0x02, 0, 0}); // claims 80 bytes
    // Unlike a size below the three-word minimum, a size that runs past the data is not cut away:
    // the result is empty.
    EXPECT_FALSE(RepairWmfEndRecord(runsPast));

    test::WmfWriter w;
    EXPECT_FALSE(RepairWmfEndRecord(w.Finish(false))) << "no complete record";

    Bytes smallHeader = TwoRecords(false);
    // Offset 2 holds the header's own length in words, and a value other than 9 is refused even
    // though both records are complete.
    test::Set16(smallHeader, 2, 8);
    EXPECT_FALSE(RepairWmfEndRecord(smallHeader));

    Bytes tiny(18, 0);
    test::Set16(tiny, 2, 9);
    EXPECT_FALSE(RepairWmfEndRecord(tiny));
}

} // namespace
} // namespace wk::qzic
