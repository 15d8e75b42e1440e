// The "IC Format" clipboard block: its layout with and without a name and a built-in format,
// written blocks read back, names that do not convert, and what the reader rejects.
#include <gtest/gtest.h>

#include "exchange/ic_format_block.h"
#include "tests/native/exchange/test_platform.h"

namespace wk::qzic {
namespace {

using test::Ansi;
using test::BuiltInExtension;
using test::Bytes;

// Each é takes two bytes in the test's ANSI conversion, so a mix-up of byte and character counts
// shows in the sizes.
const std::wstring Name = L"C:\\\x00e9t\x00e9.png"; // 10 characters, 12 ANSI bytes

std::optional<ICFormatInfo> Read(const std::vector<std::uint8_t>& block) {
    return ReadICFormatBlock(block, Ansi(), BuiltInExtension);
}

// The header is five 32-bit words, a 16-bit name byte count, 4 extension bytes and a 32-bit
// payload size: 30 bytes. The payload is then just the 12 zero bytes that end the list. Default
// content has both scales at 100 and scaling 0.
TEST(ICFormatBlock, NoNameAndNoBuiltInFormatIs42Bytes) {
    const auto block = WriteICFormatBlock({}, Ansi());
    EXPECT_EQ(block, Bytes().u32(ICFormatMagic).u32(30).u32(100).u32(100).u32(0).u16(0).zeros(4).u32(12).zeros(12).get());
}

TEST(ICFormatBlock, NameAndBuiltInFormatLayout) {
    const auto block = WriteICFormatBlock({Name, "png", ICScaling::Percent, 50, 200}, Ansi());
    const std::string ansi = Ansi().ToAnsi(Name);
    // The count in the header includes the NUL but not the further zero byte behind it. That byte
    // is the separate + 1 in the size below.
    const std::size_t nameBytes = ansi.size() + 1;
    // With 12 ANSI bytes this is 42 + (13 + 1 + 12 + 22) + 20 = 110, which leaves a payload of 80
    // after the 30-byte header.
    ASSERT_EQ(block.size(), 42 + (nameBytes + 1 + 12 + 2 * (Name.size() + 1)) + 20);
    const auto expected = Bytes()
                              .u32(ICFormatMagic).u32(30).u32(50).u32(200).u32(2)
                              .u16(static_cast<std::uint16_t>(nameBytes)).text("png").u8(0)
                              .u32(static_cast<std::uint32_t>(block.size() - 30))
                              .text(ansi).u8(0).u8(0)
                              .item(1, 22).wide(Name).u16(0)
                              .item(3, 8).wide(L"png").u16(0)
                              .zeros(12)
                              .get();
    EXPECT_EQ(block, expected);
}

// The format number is not written: the reader finds it from the extension. An empty extension
// reads back as format 0, and an empty name as an empty name.
TEST(ICFormatBlock, WrittenBlocksReadBack) {
    struct Case {
        ICFormatContent content;
        std::uint32_t format;
    } cases[] = {
        {{Name, "tif", ICScaling::FixedSize, 640, 480}, 2},
        {{L"", "svg", ICScaling::Percent, 25, 400}, 8},
        {{Name, "", ICScaling::None, 100, 100}, 0},
        {{L"x", "jpg", ICScaling::None, 100, 100}, 5},
    };
    for (const auto& c : cases) {
        const auto info = Read(WriteICFormatBlock(c.content, Ansi()));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileName, c.content.fileName);
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->scalingMode, static_cast<std::uint32_t>(c.content.scaling));
        EXPECT_EQ(info->scaleA, c.content.scaleA);
        EXPECT_EQ(info->scaleB, c.content.scaleB);
    }
}

// With no ANSI form, the name area is left out together with its extra zero byte, and the wide
// item alone carries the name. Five characters and a NUL make 12 bytes, so the block is 42 + 24 +
// 20 = 86.
TEST(ICFormatBlock, NameThatDoesNotConvertTravelsInItsItem) {
    const std::wstring unconvertible = L"\x9000.gif";
    const auto block = WriteICFormatBlock({unconvertible, "gif"}, Ansi());
    // Offset 20 is the name byte count, right behind the five 32-bit words.
    EXPECT_EQ(test::Load16(block, 20), 0) << "no ANSI name area";
    EXPECT_EQ(block.size(), 42u + 12 + 2 * 6 + 20);
    const auto info = Read(block);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileName, unconvertible);
}

// extension must have at most 4 characters, or the padding count wraps. A payload of 0 sets no
// limit: the reader goes on to the end of the block. The values 7, 9 and 1 are scaleA, scaleB and
// the scaling mode.
Bytes Header(std::uint32_t headerSize, std::uint16_t nameBytes, std::string_view extension, std::uint32_t payload) {
    Bytes b;
    b.u32(ICFormatMagic).u32(headerSize).u32(7).u32(9).u32(1).u16(nameBytes).text(extension)
        .zeros(4 - extension.size()).u32(payload);
    return b;
}

// Most of these miss a limit by one: 27 bytes where 28 are the least, a header of 43 in a block of
// 42, a payload of 13 with 12 bytes left. In the last case the declared payload of 5 holds the 5
// counted name bytes but not the zero byte behind them, so 6 are needed, although the block itself
// has room.
TEST(ICFormatBlock, ReaderRejects) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
    } cases[] = {
        {"27 bytes", [] { auto b = Header(30, 0, "", 0).get(); b.resize(27); return b; }()},
        {"another magic", [] { auto b = Header(30, 0, "", 0).zeros(12).get(); b[0] ^= 1; return b; }()},
        {"header size below 28", Header(27, 0, "", 0).zeros(12).get()},
        {"header size beyond the block", Header(43, 0, "", 0).zeros(12).get()},
        {"payload size beyond the block", Header(30, 0, "", 13).zeros(12).get()},
        {"name area beyond the payload", Header(30, 5, "", 0).text("a.gi").get()},
        {"name area beyond the declared payload", Header(30, 5, "", 5).text("a.gif").u8(0).zeros(12).get()},
    };
    for (const auto& c : cases) EXPECT_FALSE(Read(c.block)) << c.what;
}

// With a 28-byte header, the items start at offset 28, inside what would be the payload size field
// at 26 to 29. The reader must take the two missing bytes as zero, or the first item's bytes would
// become part of that size.
TEST(ICFormatBlock, ReaderRules) {
    // The format follows the last extension item that has a payload. After "png" gives 4, "xyz"
    // drops it and the header's "gif" gives 6, while an item of size 0 leaves the 4 alone. Only
    // three characters are looked up, so "tiff" finds "tif", but "jpeg" becomes "jpe" and finds
    // nothing. A declared payload of 16 ends exactly behind the first name item (12 + 4), so the
    // "emf" item is not seen.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        std::wstring name;
        std::uint32_t format;
    } cases[] = {
        {"a 28-byte header reads the missing bytes as zero",
         [] { auto b = Header(28, 0, "bmp", 0).get(); b.resize(28); return Bytes().append(b).item(1, 4).wide(L"q").u16(0).get(); }(),
         L"q", 1},
        {"the ANSI name when no name item comes", Header(30, 6, "wmf", 0).text("a.gif").u8(0).u8(0).zeros(12).get(), L"a.gif", 3},
        {"the first name item wins over the ANSI name and later items",
         Header(30, 2, "", 0).text("a").u8(0).u8(0).item(1, 4).wide(L"b").u16(0).item(1, 4).wide(L"c").u16(0).zeros(12).get(),
         L"b", 0},
        {"a negative name byte count means no name area",
         Header(30, 0xFFFF, "", 0).item(1, 4).wide(L"b").u16(0).zeros(12).get(), L"b", 0},
        {"a size-0 item is stepped over and does not clear the format",
         Header(30, 0, "", 0).item(3, 8).wide(L"png").u16(0).item(3, 0).zeros(12).get(), L"", 4},
        {"each extension item resets the format; an unknown one falls back to the header",
         Header(30, 0, "gif", 0).item(3, 8).wide(L"png").u16(0).item(3, 8).wide(L"xyz").u16(0).zeros(12).get(), L"", 6},
        {"an extension is looked up by its first three characters",
         Header(30, 0, "", 0).item(3, 10).wide(L"tiff").u16(0).zeros(12).get(), L"", 2},
        {"so jpeg is not found", Header(30, 0, "", 0).item(3, 10).wide(L"jpeg").u16(0).zeros(12).get(), L"", 0},
        {"an item text ends at its item even without a NUL",
         Header(30, 0, "", 0).item(1, 4).wide(L"ab").item(3, 8).wide(L"emf").u16(0).zeros(12).get(), L"ab", 7},
        {"an item larger than the rest ends the walk",
         Header(30, 0, "", 0).item(1, 4).wide(L"ab").item(3, 9).wide(L"emf").u16(0).get(), L"ab", 0},
        {"the declared payload size hides what lies behind it",
         Header(30, 0, "", 16).item(1, 4).wide(L"ab").item(3, 8).wide(L"emf").u16(0).get(), L"ab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = Read(c.block);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileName, c.name);
        EXPECT_EQ(info->format, c.format);
        // The scaling fields come from the header alone, so no item in these cases may change
        // them.
        EXPECT_EQ(info->scaleA, 7);
        EXPECT_EQ(info->scalingMode, 1u);
    }
}

} // namespace
} // namespace wk::qzic
