// TransferBlock versions 120 and 220: by value and by reference, what is never written, names
// that do not convert or are too long, written blocks read back, and malformed blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "exchange/transfer_block.h"
#include "tests/native/exchange/test_platform.h"

namespace wk::qzic {
namespace {

using test::Ansi;
using test::BuiltInExtension;
using test::Bytes;

// A name of 10 characters that is 12 bytes in the test code page.
const std::wstring Name = L"C:\\\x00e9t\x00e9.png";

TransferContent ByReference(const DataTransferDataItem* group = nullptr) {
    TransferContent content;
    content.fileName = Name;
    content.firstExtension = L".png";
    content.codecKeyPosition = 4;
    content.group = group;
    return content;
}

// Measures first, then offers the writer eight bytes more than it asked for. That surplus is
// prefilled with 0xCD and must come back unchanged, which exposes a write past the measured size.
// Both calls need the same content, version and code page for the sizes to agree.
std::vector<std::uint8_t> Write(const TransferContent& content, TransferVersion version) {
    const std::uint64_t size = MeasureTransferBlock(content, version, Ansi());
    std::vector<std::uint8_t> block(size + 8, 0xCD);
    EXPECT_EQ(WriteTransferBlock(content, block, version, Ansi()), size);
    EXPECT_TRUE(std::all_of(block.end() - 8, block.end(), [](std::uint8_t b) { return b == 0xCD; }))
        << "wrote past its measured size";
    // Drops the guard bytes, so callers can compare the whole vector and its size.
    block.resize(size);
    return block;
}

TEST(TransferBlock, ByValueCarriesTheEncodedBytes) {
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 1, 2, 3};
    TransferContent content = ByReference();
    content.encoded = png;
    const auto block = Write(content, TransferVersion::WithItems);
    // 24 header bytes, 2 for the empty name area and 7 of data make the 33. Plain auto copies the
    // vector out; a reference would dangle, because get() returns a member of the temporary Bytes.
    const auto expected = Bytes().u16(0).u16(220).u32(33).zeros(12).text("png").u8(0).u16(0).append(png).get();
    EXPECT_EQ(block, expected) << "the bytes win over the name, and no items follow";
}

TEST(TransferBlock, ByReferenceVersion120EndsAfterTheNameArea) {
    const auto block = Write(ByReference(), TransferVersion::NoItems);
    const std::string ansi = Ansi().ToAnsi(Name);
    ASSERT_EQ(ansi.size(), 12u);
    // The length field holds 12, the bytes in the code page, not the 10 characters. It leaves out
    // the two closing zeros, which the block size of 38 does count.
    EXPECT_EQ(block, Bytes().u16(0).u16(120).u32(24 + 12 + 2).zeros(8).u16(12).u16(0).text("png").u8(0)
                         .text(ansi).u8(0).u8(0).get());
}

// An item's size counts its payload with the NUL but not the 12-byte item header: the 10
// characters of Name give (10 + 1) * 2 = 22, and "png" gives 8. Without a group the items take 34
// + 20 + 12 = 66 bytes.
TEST(TransferBlock, ByReferenceVersion220AppendsItemsAndEndMark) {
    const auto group = BuildTransferGroup({}, L"g", L".gif");
    struct Case {
        const DataTransferDataItem* group;
        std::vector<std::uint8_t> items;
    } cases[] = {
        // Without a requested group, and with an empty one, the end mark follows the extension item.
        {nullptr, Bytes().item(1, 22).wide(Name).u16(0).item(3, 8).wide(L"png").u16(0).zeros(12).get()},
        {group.get(), [&] {
             Bytes b;
             b.item(1, 22).wide(Name).u16(0).item(3, 8).wide(L"png").u16(0);
             // Serialize with a null target yields the size, so the buffer can be allocated before
             // the second call fills it.
             std::vector<std::uint8_t> g(group->Serialize(nullptr));
             group->Serialize(g.data());
             return b.append(g).zeros(12).get();
         }()},
    };
    const DataTransferDataItem empty;
    // The empty group borrows the expected items of the first case: it must give the same bytes as
    // no group at all.
    for (const auto& c : {cases[0], Case{&empty, cases[0].items}, cases[1]}) {
        const auto block = Write(ByReference(c.group), TransferVersion::WithItems);
        // The items begin at 38, behind the header, the 12 name bytes and the two zeros. With the
        // 66 bytes of the first case the block is 104 long, and the size field must say so too.
        ASSERT_EQ(block.size(), 24 + 12 + 2 + c.items.size());
        EXPECT_EQ(test::Load32(block, 4), block.size());
        EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 38, block.end()), c.items);
    }
}

TEST(TransferBlock, NothingIsWritten) {
    std::vector<std::uint8_t> target(4096, 0xCD);
    struct Case {
        const char* what;
        TransferContent content;
        std::size_t capacity;
    } cases[] = {
        {"neither bytes nor name", [] { auto c = ByReference(); c.fileName = {}; return c; }(), 4096},
        {"a name that is only a NUL", [] { auto c = ByReference(); c.fileName = std::wstring_view(L"\0x", 2); return c; }(), 4096},
        {"a capacity one byte short", ByReference(), 24 + 12 + 2 + 32 + 20 + 12 - 1},
        {"a codec whose key has no position",
         [] { auto c = ByReference(); c.codecKeyPosition = 0; return c; }(), 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteTransferBlock(c.content, std::span(target).first(c.capacity), TransferVersion::WithItems, Ansi()), 0u);
        EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint8_t b) { return b == 0xCD; }));
    }
    auto own = ByReference();
    own.codecKeyPosition = 0;
    own.ownBytes = true;
    EXPECT_GT(WriteTransferBlock(own, target, TransferVersion::WithItems, Ansi()), 0u)
        << "the picture's own bytes need no codec position";
}

// U+9000 is past the range of the test code page, so ToAnsi returns an empty string. The block is
// still written, with a name length of 0: 24 + 2 = 26 bytes.
TEST(TransferBlock, NameThatDoesNotConvertLeavesAnEmptyNameArea) {
    auto content = ByReference();
    const std::wstring unconvertible = L"\x9000.png";
    content.fileName = unconvertible;
    const auto block = Write(content, TransferVersion::NoItems);
    EXPECT_EQ(block, Bytes().u16(0).u16(120).u32(26).zeros(12).text("png").u8(0).u16(0).get());
}

// The name length is stored in a signed 16-bit field, and each 'a' is one byte, so 32767 is the
// last length that fits. One more must measure as 0 instead of wrapping to a negative length.
TEST(TransferBlock, NameBeyondSignedSixteenBitsIsNotWritten) {
    auto content = ByReference();
    const std::wstring longName(32768, L'a');
    content.fileName = longName;
    EXPECT_EQ(MeasureTransferBlock(content, TransferVersion::NoItems, Ansi()), 0u);
    const std::wstring longest(32767, L'a');
    content.fileName = longest;
    EXPECT_EQ(MeasureTransferBlock(content, TransferVersion::NoItems, Ansi()), 32767u + 26);
}

TEST(TransferBlock, WrittenBlocksReadBack) {
    const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
    const auto group = BuildTransferGroup({}, Name, L".png");
    struct Case {
        TransferContent content;
        TransferVersion version;
    } cases[] = {
        {ByReference(), TransferVersion::NoItems},
        {ByReference(group.get()), TransferVersion::WithItems},
        {[&] { auto c = ByReference(); c.encoded = gif; c.firstExtension = L".gif"; return c; }(), TransferVersion::NoItems},
        {[&] { auto c = ByReference(); c.scaling = {50, 75, 2880, 1440}; c.firstExtension = L".tiff"; return c; }(),
         TransferVersion::WithItems},
    };
    for (const auto& c : cases) {
        const auto block = Write(c.content, c.version);
        const auto info = ReadTransferBlock(block, Ansi(), BuiltInExtension);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->version, c.version);
        EXPECT_EQ(info->blockSize, block.size());
        EXPECT_EQ(info->scaling, c.content.scaling);
        // The keys of the extension table have no dot, so the dot of firstExtension is removed
        // before the lookup.
        EXPECT_EQ(info->format, BuiltInExtension(WithoutDot(c.content.firstExtension)));
        if (c.content.encoded.empty()) {
            EXPECT_EQ(info->fileName, Name);
            EXPECT_TRUE(info->data.empty());
        } else {
            // A block by value doesn't carry the name, although ByReference had set one.
            EXPECT_EQ(info->fileName, L"");
            EXPECT_TRUE(std::equal(info->data.begin(), info->data.end(), gif.begin(), gif.end()));
        }
    }
}

// Builds the 24 header bytes alone and writes sizes as given, even false ones: a length of -1 is
// stored as 0xFFFF. The caller adds the name area. An extension may have at most 4 characters,
// because 4 - size is unsigned and would wrap to a huge count.
Bytes Header(std::uint16_t version, std::uint32_t size, std::int16_t nameLength, std::int16_t gap,
             std::string_view extension = "") {
    Bytes b;
    b.u16(0).u16(version).u32(size).zeros(8).u16(static_cast<std::uint16_t>(nameLength))
        .u16(static_cast<std::uint16_t>(gap)).text(extension).zeros(4 - extension.size());
    return b;
}

// The cases with a wrong size still supply 26 bytes, so it is the declared size that fails and not
// the length of the input. In the name area case 24 + 6 + 2 = 32 bytes would be needed, but the
// block declares 30.
TEST(TransferBlock, ReaderRejectsMalformedBlocks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
    } cases[] = {
        {"reserved field set", [] { auto b = Header(120, 26, 0, 0).zeros(2).get(); b[0] = 1; return b; }()},
        {"unknown version", Header(121, 26, 0, 0).zeros(2).get()},
        {"size below 26", Header(120, 25, 0, 0).zeros(2).get()},
        {"size beyond the bytes given", Header(120, 40, 0, 0).zeros(2).get()},
        {"negative name length", Header(120, 26, -1, 0).zeros(2).get()},
        {"negative gap", Header(120, 26, 0, -2).zeros(2).get()},
        {"name area beyond the block", Header(220, 30, 6, 0).text("abcd").zeros(2).get()},
        {"fewer than 26 bytes", Header(120, 26, 0, 0).get()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadTransferBlock(c.block, Ansi(), BuiltInExtension)) << c.what;
    }
}

TEST(TransferBlock, ReaderTakesDataBehindTheGapUpToTheBlockSize) {
    // Header 24, name area 2, gap 2 and data 6 make the declared 34. The two dots fall into the
    // gap and "trailing" lies past the block size, so neither may show up in the data.
    auto bytes = Header(120, 34, 0, 2, "bmp").zeros(2).text("..BM1234").text("trailing").get();
    const auto info = ReadTransferBlock(bytes, Ansi(), BuiltInExtension);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::string(info->data.begin(), info->data.end()), "BM1234");
    EXPECT_EQ(info->format, 1u);
}

TEST(TransferBlock, ReaderChoosesNameAndFormat) {
    // Computes a size that matches the parts, so that just the choice of name and format is under
    // test. These lists carry no end mark; the reader must also accept a list that stops at the
    // end of the block.
    auto block = [](std::string_view headerExtension, std::string_view ansiName, auto items) {
        Bytes list;
        items(list);
        const auto nameLength = static_cast<std::int16_t>(ansiName.size());
        const auto size = static_cast<std::uint32_t>(26 + ansiName.size() + list.size());
        return Header(220, size, nameLength, 0, headerExtension).text(ansiName).u8(0).u8(0).append(list.get()).get();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        std::wstring name;
        std::uint32_t format;
    } cases[] = {
        {"the header's extension and ANSI name", block("gif", "a.png", [](Bytes&) {}), L"a.png", 6},
        {"the name's extension when nothing else names a format", block("", "a.Wmf", [](Bytes&) {}), L"a.Wmf", 3},
        {"a name item overrides the ANSI name", block("", "a.png", [](Bytes& b) { b.item(1, 12).wide(L"b.tif").u16(0); }),
         L"b.tif", 2},
        {"an empty name item leaves the ANSI name", block("", "a.png", [](Bytes& b) { b.item(1, 2).u16(0); }), L"a.png", 4},
        {"an extension item overrides the header",
         block("gif", "a.png", [](Bytes& b) { b.item(3, 10).wide(L"jpeg").u16(0); }), L"a.png", 5},
        {"an unknown extension item clears the header's format, the name's extension decides",
         block("gif", "a.png", [](Bytes& b) { b.item(3, 8).wide(L"xyz").u16(0); }), L"a.png", 4},
        {"a name without a dot gives no format", block("", "readme", [](Bytes&) {}), L"readme", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = ReadTransferBlock(c.block, Ansi(), BuiltInExtension);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileName, c.name);
        // A known extension item comes first, then the header's extension, then that of the chosen
        // name. With "b.tif" as the name item and an empty header the format is therefore 2, not
        // the 4 of "a.png".
        EXPECT_EQ(info->format, c.format);
    }
}

} // namespace
} // namespace wk::qzic
