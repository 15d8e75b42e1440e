// The data items one by one: string items, the head record and when it applies, and groups that
// frame their children.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/data_items.h"
#include "tests/native/exchange/test_platform.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Serialize with null only returns the size; the second call writes into a buffer of that size
// plus 16 guard bytes. A changed guard byte shows a write past the measured size, which a
// comparison of the two counts alone would miss.
std::vector<std::uint8_t> Serialized(const ICDataItem& item) {
    std::vector<std::uint8_t> out(item.Serialize(nullptr) + 16, 0xCD);
    const std::size_t written = item.Serialize(out.data());
    EXPECT_EQ(written, out.size() - 16) << "measuring and writing must agree";
    EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](std::uint8_t b) { return b == 0xCD; }))
        << "wrote past its measured size";
    out.resize(written);
    return out;
}

// left and yExt are negative to show that signs survive. recordSize is left at its default, which
// the layout test expects to be 0.
HeadRecord SampleHead() {
    HeadRecord head;
    head.left = -5;
    head.top = 7;
    head.right = 640;
    head.bottom = 480;
    head.unitsPerInch = 96;
    head.mapMode = 8;
    head.xExt = 16933;
    head.yExt = -12700;
    return head;
}

// Nine words make 36 bytes, and zeros fill the rest. payloadSize must be at least 36, or the
// unsigned subtraction wraps to a huge count.
std::vector<std::uint8_t> HeadPayload(std::uint32_t sizeField, std::size_t payloadSize) {
    Bytes b;
    b.u32(sizeField).u32(1).u32(2).u32(3).u32(4).u32(72).u32(8).u32(2540).u32(1270);
    b.zeros(payloadSize - 36);
    return b.get();
}

TEST(DataItems, StringItemsWriteHeaderTextAndNul) {
    const auto name = Serialized(FileNameDataItem(L"C:\\a\x00e9.png"));
    // Nine characters and the NUL make 10 units, so the size field is 20. wide adds no NUL of its
    // own, hence the u16(0).
    const auto expected = Bytes().item(1, 2 * 10).wide(L"C:\\a\x00e9.png").u16(0).get();
    EXPECT_EQ(name, expected);

    const auto extension = Serialized(FileExtensionDataItem(L"tif"));
    EXPECT_EQ(extension, Bytes().item(3, 8).wide(L"tif").u16(0).get());
    // An empty text still has a payload: the NUL alone, 2 bytes.
    EXPECT_EQ(Serialized(FileNameDataItem(L"")), Bytes().item(1, 2).u16(0).get());
}

TEST(DataItems, StringParseTakesAllButTheLastUnit) {
    // Units are counted as whole pairs of bytes, then one is dropped without a look at its value.
    // "ab", a NUL and one odd byte are 7 bytes, so 3 units, so 2 characters. A NUL in the middle
    // stays in the text, which is why that expected string is built with an explicit length.
    struct Case {
        std::vector<std::uint8_t> payload;
        std::wstring text;
    } cases[] = {
        {Bytes().wide(L"abc").u16(0).get(), L"abc"},
        {Bytes().wide(L"abcd").get(), L"abc"},            // the last unit is taken for the NUL
        {Bytes().wide(L"ab").u16(0).u8('x').get(), L"ab"}, // an odd byte is ignored
        {Bytes().u8('a').get(), L""},
        {Bytes().wide(L"a").u16(0).wide(L"b").u16(0).get(), std::wstring(L"a\0b", 3)},
        {{}, L""},
    };
    for (const auto& c : cases) {
        const FileNameDataItem item{ByteSpan(c.payload)};
        EXPECT_EQ(item.text(), c.text);
        // The payload size stays as given, with the odd byte and the last unit counted.
        EXPECT_EQ(item.payloadSize(), c.payload.size());
    }
}

TEST(DataItems, HeadWritesSixtyBytesOfRecordAsHeld) {
    const auto bytes = Serialized(DTHeadDataItem(SampleHead()));
    // 12 bytes of header and 48 of record. The record starts at offset 12 with its size, and left
    // follows at 16, so bottom is at 28 and yExt at 44.
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(test::Load32(bytes, 0), 6u);
    EXPECT_EQ(test::Load32(bytes, 4), 48u);
    EXPECT_EQ(test::Load32(bytes, 8), 0u);
    EXPECT_EQ(test::Load32(bytes, 12), 0u) << "the builder leaves the record size 0";
    EXPECT_EQ(static_cast<std::int32_t>(test::Load32(bytes, 16)), -5);
    EXPECT_EQ(test::Load32(bytes, 28), 480u);
    EXPECT_EQ(test::Load32(bytes, 32), 96u);
    EXPECT_EQ(test::Load32(bytes, 36), 8u);
    EXPECT_EQ(static_cast<std::int32_t>(test::Load32(bytes, 44)), -12700);
}

// Equality alone is not enough: 40/40 is refused because the payload is shorter than the 48-byte
// record. 60/60 is taken, so a longer payload is fine as long as the field names its full size.
TEST(DataItems, HeadAppliesRecordOnlyWhenSizeFieldEqualsPayloadSize) {
    struct Case {
        std::uint32_t sizeField;
        std::size_t payloadSize;
        bool applied;
    } cases[] = {{48, 48, true}, {0, 48, false}, {47, 48, false}, {60, 48, false},
                 {60, 60, true}, {40, 40, false}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = HeadPayload(c.sizeField, std::max<std::size_t>(c.payloadSize, 36));
        bytes.resize(c.payloadSize);
        const DTHeadDataItem head{ByteSpan(bytes)};
        SCOPED_TRACE(testing::Message() << c.sizeField << "/" << c.payloadSize);
        EXPECT_EQ(head.record().unitsPerInch, c.applied ? 72 : 0);
        EXPECT_EQ(head.record().yExt, c.applied ? 1270 : 0);
        // A refused record stays zero as a whole, its size field included; nothing is taken over
        // in part.
        EXPECT_EQ(head.record().recordSize, c.applied ? c.sizeField : 0u);
    }
}

// An empty group has not even a header, so both calls return 0 and the buffer stays untouched.
TEST(DataItems, EmptyGroupWritesNothing) {
    const DataTransferDataItem empty;
    std::uint8_t sentinel[4] = {0xCD, 0xCD, 0xCD, 0xCD};
    EXPECT_EQ(empty.Serialize(nullptr), 0u);
    EXPECT_EQ(empty.Serialize(sentinel), 0u);
    EXPECT_EQ(sentinel[0], 0xCD);
}

TEST(DataItems, GroupFramesItsChildrenInOrder) {
    auto inner = std::make_shared<DataTransferDataItem>(ItemList{std::make_shared<FileExtensionDataItem>(L"gif")});
    // The empty group in the middle adds no bytes. The name item takes 12 + 4 = 16 and the inner
    // group 12 + 20 = 32, so the outer payload is 48.
    const DataTransferDataItem group(ItemList{std::make_shared<FileNameDataItem>(L"x"),
                                              std::make_shared<DataTransferDataItem>(), inner});
    const auto bytes = Serialized(group);
    const auto expected = Bytes()
                              .item(5, 16 + 32, GroupTag)
                              .item(1, 4).wide(L"x").u16(0)
                              .item(5, 20, GroupTag)
                              .item(3, 8).wide(L"gif").u16(0)
                              .get();
    EXPECT_EQ(bytes, expected);
}

TEST(DataItems, TransferGroupHoldsHeadNameAndExtensionWithoutDot) {
    const auto group = BuildTransferGroup(SampleHead(), L"D:\\p.jpeg", L".jpeg");
    // The casts below are unchecked and rely on this order: head, name, extension.
    ASSERT_EQ(group->items().size(), 3u);
    EXPECT_EQ(group->items()[0]->kind(), item_kind::Head);
    EXPECT_EQ(static_cast<const StringDataItem&>(*group->items()[1]).text(), L"D:\\p.jpeg");
    EXPECT_EQ(static_cast<const StringDataItem&>(*group->items()[2]).text(), L"jpeg");
    // The path is 9 characters and a NUL, 20 bytes; "jpeg" with its NUL is 10. With the headers
    // that makes 12 + 60 + 32 + 22 = 126.
    EXPECT_EQ(group->Serialize(nullptr), 12u + 60 + (12 + 20) + (12 + 10));
    // With no dot to take off, the extension item is still there, with an empty text.
    EXPECT_EQ(static_cast<const StringDataItem&>(*BuildTransferGroup({}, L"", L"")->items()[2]).text(), L"");
}

} // namespace
} // namespace wk::qzic
