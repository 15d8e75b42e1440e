// Recognition of placeable WMF, plain WMF and EMF headers, and the placeable checksum rule.
#include <gtest/gtest.h>

#include "formats/metafile/emf_header.h"
#include "formats/metafile/wmf_header.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// A plain WMF without the placeable header, to be put behind the headers under test.
Bytes SmallWmf() {
    test::WmfWriter w;
    w.WindowExt(100, 100);
    return w.Finish();
}

TEST(PlaceableWmf, ChecksumRule) {
    const Bytes bits = SmallWmf();
    const Bytes good = test::Concat(test::PlaceableHeader(0, 0, 100, 50, 1440), bits);
    Bytes wrong = good;
    // Flips a single bit of the checksum at offset 20. The result must not be 0, since a stored 0
    // is accepted as a checksum that was left out.
    test::Set16(wrong, 20, static_cast<std::uint16_t>(test::Get16(good, 20) ^ 0x0100));
    // The last argument leaves the checksum at 0.
    Bytes zero = test::Concat(test::PlaceableHeader(0, 0, 100, 50, 1440, false), bits);

    EXPECT_TRUE(IsPlaceableWmf(good));
    EXPECT_FALSE(IsPlaceableWmf(wrong));
    EXPECT_FALSE(IsWmf(wrong)) << "a wrong checksum must not fall back to the plain test";
    EXPECT_TRUE(IsPlaceableWmf(zero));
    EXPECT_EQ(test::Get16(zero, 20), 0) << "the read-only test writes nothing";

    // Accepting writes the checksum into the block, so this has to come after the read-only checks
    // on the same bytes. A wrong checksum is refused, not repaired.
    EXPECT_TRUE(AcceptPlaceableWmf(zero));
    EXPECT_EQ(test::Get16(zero, 20), test::Get16(good, 20)) << "a stored 0 is replaced by the computed XOR";
    EXPECT_FALSE(AcceptPlaceableWmf(wrong));
}

TEST(PlaceableWmf, NeedsTwentyTwoBytesAndTheKey) {
    Bytes header = test::PlaceableHeader(0, 0, 10, 10, 96);
    EXPECT_TRUE(IsPlaceableWmf(header)) << "22 bytes are enough for the header test";
    // Without its last byte the header ends in the middle of the checksum at offsets 20 and 21.
    Bytes shorter(header.begin(), header.end() - 1);
    EXPECT_FALSE(IsPlaceableWmf(shorter));
    header[0] ^= 1;
    EXPECT_FALSE(IsPlaceableWmf(header));
}

// Type 1 or 2, nine header words and version 0x0100 or 0x0300 are required together. Nine words
// are 18 bytes, and the block must be longer than that: 19 bytes pass, 18 don't.
TEST(PlainWmf, HeaderRules) {
    struct Case {
        std::uint16_t type, headerWords, version;
        std::size_t length;
        bool expected;
    } const cases[] = {
        {1, 9, 0x0300, 24, true},  {2, 9, 0x0100, 24, true},  {1, 9, 0x0300, 19, true},
        {1, 9, 0x0300, 18, false}, {0, 9, 0x0300, 24, false}, {3, 9, 0x0300, 24, false},
        {1, 8, 0x0300, 24, false}, {1, 9, 0x0200, 24, false},
    };
    for (const Case& c : cases) {
        // The remaining header fields stay zero, so the cases also show that the test doesn't
        // depend on them.
        Bytes b(c.length, 0);
        test::Set16(b, 0, c.type);
        test::Set16(b, 2, c.headerWords);
        test::Set16(b, 4, c.version);
        EXPECT_EQ(IsPlainWmf(b), c.expected) << c.type << " " << c.headerWords << " " << c.version << " " << c.length;
        // None of these blocks is placeable, so the combined test must agree with the plain one.
        EXPECT_EQ(IsWmf(b), c.expected);
    }
}

TEST(Emf, HeaderRules) {
    const Bytes emf = test::Emf({});
    EXPECT_TRUE(IsEmf(emf));

    Bytes badType = emf;
    test::Set32(badType, 0, 2);
    Bytes badSignature = emf;
    badSignature[40] ^= 1;
    Bytes sizeTooSmall = emf;
    // 88 is the smallest size a header may declare, so 87 fails although the block itself is long
    // enough.
    test::Set32(sizeTooSmall, 4, 87);
    Bytes sizePastBlock = emf;
    // One more than the block holds; the declared size may reach the end of the block but not pass
    // it.
    test::Set32(sizePastBlock, 4, static_cast<std::uint32_t>(emf.size() + 1));
    for (const Bytes* b : {&badType, &badSignature, &sizeTooSmall, &sizePastBlock}) EXPECT_FALSE(IsEmf(*b));

    // A header that claims 88 bytes in a block of 87 is no EMF; in a block of 88 it is.
    Bytes cut(emf.begin(), emf.begin() + 88);
    // The size field must be lowered along with the cut, or it would point past the 88 bytes and
    // the check would fail for that reason.
    test::Set32(cut, 4, 88);
    EXPECT_TRUE(IsEmf(cut));
    cut.pop_back();
    EXPECT_FALSE(IsEmf(cut));
}

} // namespace
} // namespace wk::qzic
