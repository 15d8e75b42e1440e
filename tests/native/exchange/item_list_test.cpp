// The data item list: names, extensions and tagged heads, skipping and stopping, nested groups,
// and parsing that replaces the list.
#include <gtest/gtest.h>

#include "exchange/data_items.h"
#include "tests/native/exchange/test_platform.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Nine words and 12 zeros fill the 48-byte payload, and the size field says 48 too, so the record
// is taken over. With its header a head is 60 bytes. Another tag builds a head that the parser
// skips.
Bytes& Head(Bytes& b, std::uint32_t tag = GroupTag) {
    b.item(6, 48, tag).u32(48).u32(0).u32(0).u32(300).u32(200).u32(96).u32(8).u32(7937).u32(5291).zeros(12);
    return b;
}
// The size counts the NUL, which is written separately: "n" gives 2 × 2 = 4. Returning b lets
// calls be nested or chained.
Bytes& Name(Bytes& b, std::wstring_view text) { return b.item(1, 2 * (text.size() + 1)).wide(text).u16(0); }

std::vector<std::int32_t> Kinds(const ItemList& list) {
    std::vector<std::int32_t> kinds;
    for (const auto& item : list) kinds.push_back(item->kind());
    return kinds;
}

// The cast is unchecked, so the item must be a name or an extension.
std::wstring TextOf(const std::shared_ptr<ICDataItem>& item) {
    return static_cast<const StringDataItem&>(*item).text();
}

TEST(ItemList, ReadsNamesExtensionsAndTaggedHeads) {
    Bytes b;
    Head(b);
    Name(b, L"a.wmf").item(3, 8).wide(L"wmf").u16(0);
    ItemList list;
    ParseItemList(list, b.get());
    // The kinds are asserted before the casts below, which would be undefined on an item of
    // another type.
    ASSERT_EQ(Kinds(list), (std::vector<std::int32_t>{6, 1, 3}));
    EXPECT_EQ(static_cast<const DTHeadDataItem&>(*list[0]).record().right, 300);
    EXPECT_EQ(TextOf(list[1]), L"a.wmf");
    EXPECT_EQ(TextOf(list[2]), L"wmf");
    // The head takes 60 bytes and the name item's own header 12, so its text starts at offset 72.
    EXPECT_EQ(list[1]->payload(), b.get().data() + 60 + 12) << "a parsed item points into the data";
}

TEST(ItemList, SkipsAndStops) {
    auto fixture = [](auto build) {
        Bytes b;
        build(b);
        return b.get();
    };
    // Skipping whole means by the size field, contents unread. The first group's 30 bytes are a
    // 12-byte header, 14 bytes for "inside" with its NUL, and 4 zeros; the walk goes on right
    // behind them and finds "n". If the group were opened, a further item would show up in the
    // kinds.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {"a group before any head is skipped whole",
         fixture([](Bytes& b) { Name(Name(b.item(5, 30, GroupTag), L"inside").zeros(4), L"n"); }), {1}},
        {"a head without GroupTag is skipped whole", fixture([](Bytes& b) { Name(Head(b, 0), L"n"); }), {1}},
        {"unknown kinds are stepped over", fixture([](Bytes& b) { Name(b.item(2, 4).u32(0).item(99, 0), L"n"); }), {1}},
        {"an item past the end stops and keeps what came before",
         fixture([](Bytes& b) { Name(b, L"first").item(3, 100).wide(L"tif"); }), {1}},
        {"an end mark stops", fixture([](Bytes& b) { Name(Name(b, L"a").item(0, 0), L"b"); }), {1}},
        {"fewer than 12 bytes stop", fixture([](Bytes& b) { Name(b, L"a").u32(1).u32(0); }), {1}},
        {"a size exactly filling the rest is read", fixture([](Bytes& b) { b.item(3, 4).wide(L"x").u16(0); }), {3}},
        {"a group after a head is kept", fixture([](Bytes& b) { Head(b).item(5, 0, GroupTag); }), {6, 5}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemList list;
        ParseItemList(list, c.data);
        EXPECT_EQ(Kinds(list), c.kinds);
    }
}

// The item stays in the list although its record is refused, so later code can meet a head full of
// zeros. The data holds 3 for right and 200 for yExt, and neither may come through.
TEST(ItemList, HeadsWithAZeroOrForeignSizeFieldStayWithTheirRecordZero) {
    for (std::uint32_t sizeField : {0u, 47u, 60u}) {
        Bytes b;
        b.item(6, 48, GroupTag).u32(sizeField).u32(1).u32(2).u32(3).u32(4).u32(96).u32(8).u32(100).u32(200).zeros(12);
        ItemList list;
        ParseItemList(list, b.get());
        ASSERT_EQ(Kinds(list), (std::vector<std::int32_t>{6})) << sizeField;
        const HeadRecord& record = static_cast<const DTHeadDataItem&>(*list[0]).record();
        EXPECT_EQ(record.recordSize, 0u);
        EXPECT_EQ(record.right, 0);
        EXPECT_EQ(record.yExt, 0);
    }
}

// The nested list has its own head and name, and its items must not leak into the outer list. The
// group's size covers exactly the nested bytes, so the walk resumes at "after".
TEST(ItemList, GroupAfterHeadParsesItsNestedList) {
    Bytes nested;
    Head(nested);
    Name(nested, L"deep");
    Bytes b;
    Head(b);
    b.item(5, static_cast<std::uint32_t>(nested.size()), GroupTag).append(nested.get());
    Name(b, L"after");
    ItemList list;
    ParseItemList(list, b.get());
    ASSERT_EQ(Kinds(list), (std::vector<std::int32_t>{6, 5, 1}));
    const auto& group = static_cast<const DataTransferDataItem&>(*list[1]);
    ASSERT_EQ(Kinds(group.items()), (std::vector<std::int32_t>{6, 1}));
    EXPECT_EQ(TextOf(group.items()[1]), L"deep");
    EXPECT_EQ(TextOf(list[2]), L"after");
}

TEST(ItemList, ParsingReplacesTheListAndNullDataEmptiesIt) {
    ItemList list{std::make_shared<FileNameDataItem>(L"old")};
    // A second owner keeps the old item alive, so its use count can be read after the list has let
    // go. A count of 1 then means that this is the last owner.
    auto kept = list.front();
    Bytes fresh;
    // fresh is a named object because the new item points into its bytes.
    ParseItemList(list, Name(fresh, L"new").get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(TextOf(list[0]), L"new");
    EXPECT_EQ(kept.use_count(), 1) << "the old item was released";
    ParseItemList(list, ByteSpan());
    EXPECT_TRUE(list.empty());
}

// Each level is a 12-byte head with GroupTag and an empty payload, then a group holding the
// next level: 24 bytes a level. The tree is read, written and released without recursion.
TEST(ItemList, NestingHasNoDepthLimit) {
    constexpr std::size_t Depth = 200000;
    // The last 16 bytes are the innermost list: one name item with a 12-byte header and "z" with
    // its NUL.
    std::vector<std::uint8_t> data(24 * Depth + 12 + 4);
    for (std::size_t level = 0; level < Depth; ++level) {
        Bytes frame;
        // Each group's size is all that follows its own header. At level 0 that is 4800016 - 24 =
        // 4799992, and at the last level the 16 bytes of the leaf.
        frame.item(6, 0, GroupTag).item(5, static_cast<std::uint32_t>(data.size() - 24 * (level + 1)), GroupTag);
        std::copy(frame.get().begin(), frame.get().end(), data.begin() + 24 * level);
    }
    Bytes leaf;
    Name(leaf, L"z");
    std::copy(leaf.get().begin(), leaf.get().end(), data.end() - 16);

    ItemList list;
    ParseItemList(list, data);
    // The walk down is a loop as well, so the test itself needs no deep stack. It stops at the
    // leaf, whose list has one item instead of two.
    const ItemList* level = &list;
    std::size_t depth = 0;
    while (level->size() == 2 && (*level)[1]->kind() == item_kind::DataTransfer) {
        level = &static_cast<const DataTransferDataItem&>(*(*level)[1]).items();
        ++depth;
    }
    EXPECT_EQ(depth, Depth);
    ASSERT_EQ(level->size(), 1u);
    EXPECT_EQ(TextOf((*level)[0]), L"z");

    // Writing the parsed heads back gives 60 bytes each (their records as held).
    const DataTransferDataItem root(list);
    // The root's header is 12 bytes, each level a head of 60 and a group header of 12, and the
    // leaf 16: 14400028 in all. That is more than was read, as the heads came in with empty
    // payloads.
    EXPECT_EQ(root.Serialize(nullptr), 12 + Depth * (60 + 12) + 16);
    // Whichever of list and root lets go last frees the tree. Destructors calling each other would
    // go 200000 levels deep here.
    list.clear();
}

} // namespace
} // namespace wk::qzic
