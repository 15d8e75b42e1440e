// The WMFs the control writes itself, and placeable bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/metafile/wmf_builders.h"
#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_records.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Checks, record by record, the WMFs that the builders generate and the 22 header bytes put in
// front of existing bits. Walk turns bits into a Walked, whose functions and params share one
// index per record, and ExpectConsistentHeader holds the header fields against that walk. The two
// layout tests run this header check first and then look up parameters by position, so a record
// added to or removed from a builder shifts the indices used after it.
struct Walked {
    std::vector<std::uint16_t> functions;
    std::vector<std::vector<std::int16_t>> params;
    std::uint32_t largestWords = 0;
    std::size_t end = 0;
};

Walked Walk(ByteSpan bits) {
    Walked out;
    WmfRecordCursor cursor(bits);
    while (auto r = cursor.Next()) {
        out.functions.push_back(r->function);
        std::vector<std::int16_t> params;
        for (std::size_t i = 0; r->Param(i); ++i) params.push_back(*r->Param(i));
        out.params.push_back(params);
        // The header counts in 16-bit words, so the byte size is halved: a record with eight
        // parameters has 3 + 8 = 11 words.
        out.largestWords = std::max<std::uint32_t>(out.largestWords, static_cast<std::uint32_t>(r->bytes.size() / 2));
        out.end = r->offset + r->bytes.size();
    }
    return out;
}

// The header describes the bits truthfully: total size, largest record, object count.
void ExpectConsistentHeader(ByteSpan bits, std::uint16_t objects) {
    const LeBytes in(bits);
    const Walked walked = Walk(bits);
    EXPECT_TRUE(IsPlainWmf(bits));
    EXPECT_EQ(*in.U32(6) * 2, bits.size());
    EXPECT_EQ(walked.end, bits.size()) << "every byte belongs to a record";
    EXPECT_EQ(*in.U32(12), walked.largestWords);
    EXPECT_EQ(*in.U16(10), objects);
    // back() needs an element. The assertion leaves only this helper; the calling test carries on.
    ASSERT_FALSE(walked.functions.empty());
    EXPECT_EQ(walked.functions.back(), 0) << "ends with the end record";
}

TEST(BlankWmfTemplate, Layout) {
    const auto bits = BlankWmfTemplate(640, 480, 0x00112233);
    ExpectConsistentHeader(bits, 0);
    const Walked w = Walk(bits);
    EXPECT_EQ(w.functions, (std::vector<std::uint16_t>{0x020B, 0x020C, 0x0201, 0x0A32, 0x0000}));
    EXPECT_EQ(w.params[1], (std::vector<std::int16_t>{480, 640}));
    EXPECT_EQ(w.params[2], (std::vector<std::int16_t>{0x2233, 0x0011}));
    // No characters and option 2 (ETO_OPAQUE): the record only fills its rectangle with the
    // background colour set before it. The rectangle is stored left, top, right, bottom, unlike
    // the reversed y, x in front.
    EXPECT_EQ(w.params[3], (std::vector<std::int16_t>{0, 0, 0, 2, 0, 0, 640, 480}));
}

TEST(PlaceholderWmf, Layout) {
    const auto bits = PlaceholderWmf(320, 200, 0x00C0C0C0);
    ExpectConsistentHeader(bits, 2);
    const Walked w = Walk(bits);
    EXPECT_EQ(w.functions,
              (std::vector<std::uint16_t>{0x020B, 0x020C, 0x02FC, 0x012D, 0x02FA, 0x012D, 0x041B, 0x0000}));
    EXPECT_EQ(w.params[1], (std::vector<std::int16_t>{200, 320}));
    // The colour is split low word first, and 0xC0C0 read as a signed word is 49344 - 65536 =
    // -16192.
    EXPECT_EQ(w.params[2], (std::vector<std::int16_t>{0, -16192, 0x00C0, 0}));
    EXPECT_EQ(w.params[3], (std::vector<std::int16_t>{0}));
    EXPECT_EQ(w.params[4], (std::vector<std::int16_t>{0, 0, 0, 0, 0}));
    // The brush took handle 0 and the pen handle 1, which is why the header must announce two
    // objects.
    EXPECT_EQ(w.params[5], (std::vector<std::int16_t>{1}));
    EXPECT_EQ(w.params[6], (std::vector<std::int16_t>{200, 320, 0, 0}));
}

TEST(PlaceableWmfBytes, HeaderThenBits) {
    test::WmfWriter writer;
    writer.WindowExt(10, 10);
    const Bytes bits = writer.Finish();
    const auto bytes = PlaceableWmfBytes(bits, {-5, 0, 1500, 1000}, 1440);
    ASSERT_EQ(bytes.size(), bits.size() + 22);
    EXPECT_TRUE(IsPlaceableWmf(bytes));
    EXPECT_NE(test::Get16(bytes, 20), 0) << "the checksum is written, not left 0";
    const PlaceableHeader header = ReadPlaceableHeader(bytes);
    EXPECT_EQ(header.box, (MetafileRect{-5, 0, 1500, 1000}));
    EXPECT_EQ(header.unitsPerInch, 1440);
    EXPECT_EQ(test::Get16(bytes, 4), 0);
    EXPECT_EQ(test::Get32(bytes, 16), 0u);
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), bytes.begin() + 22));
}

} // namespace
} // namespace wk::qzic
