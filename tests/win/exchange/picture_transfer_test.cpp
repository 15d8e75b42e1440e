// Transfer blocks from a control's picture, with names in the active code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "control/image_control.h"
#include "image/active_code_page.h"
#include "image/picture_transfer.h"
#include "image/format_table.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

// With a length of -1 the count includes the terminating zero, which is taken off again: "abc"
// gives 4 - 1 = 3.
int AnsiBytes(const std::wstring& text) {
    return ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
}

TEST(PictureTransfer, ReferenceBlockCarriesTheAnsiNameAndTheGroup) {
    ImageControl control(nullptr);
    Fields(control.image).vector.bounds = {0, 0, 640, 480};
    Fields(control.image).vector.unitsPerInch = 96;
    // The last two values are the bounds in 0.01 mm at 96 units per inch: 640 * 2540 / 96 = 16933
    // and 480 * 2540 / 96 = 12700.
    Fields(control.image).picture = {8, 16933, 12700};
    const std::wstring name = L"C:\\Bilder\\Gr\x00fc\x00dfe.gif";
    const CodecInfo codec = DecoderDescriptor(FormatGif);
    const auto group = BuildTransferGroup(control.image, name, codec);
    // An empty byte block makes this a reference: the content has the name and the group but no
    // picture data.
    const ByteBlock noBytes;
    const TransferContent content = TransferContentOf(noBytes, name, codec, false, group.get());

    // Measuring and writing must be given the same version and code page, since the buffer is
    // sized by the first and the second has to fill it exactly.
    const std::uint64_t size = MeasureTransferBlock(content, TransferVersion::WithItems, ActiveCodePage());
    std::vector<std::uint8_t> block(size);
    ASSERT_EQ(WriteTransferBlock(content, block, TransferVersion::WithItems, ActiveCodePage()), size);
    const int ansi = AnsiBytes(name);
    // The name's length is a 16-bit number at offset 16, low byte first, counted in code page
    // bytes without the terminator.
    EXPECT_EQ(block[16] | block[17] << 8, ansi);

    const auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileName, name);
    EXPECT_EQ(info->format, static_cast<std::uint32_t>(FormatGif));

    // The group closes the list, in front of the end mark: head record as the picture has it.
    const std::size_t groupAt = size - 12 - group->Serialize(nullptr);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 | block[at + 3] << 24);
    };
    EXPECT_EQ(u32(groupAt), 5u);
    EXPECT_EQ(u32(groupAt + 12), 6u);
    // Offsets count from the group's start: the right edge 640 at byte 36, the units per inch at
    // byte 44 and the second picture value at byte 52.
    EXPECT_EQ(u32(groupAt + 24 + 12), 640u);
    EXPECT_EQ(u32(groupAt + 24 + 20), 96u);
    EXPECT_EQ(u32(groupAt + 24 + 28), 16933u);
}

TEST(PictureTransfer, ValueBlockCarriesTheEncodedBytes) {
    ByteBlock encoded;
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    encoded.Assign(sizeof png, png);
    const CodecInfo codec = DecoderDescriptor(FormatPng);
    const TransferContent content = TransferContentOf(encoded, L"", codec, false, nullptr);
    std::vector<std::uint8_t> block(MeasureTransferBlock(content, TransferVersion::NoItems, ActiveCodePage()));
    // With no name and no items, 26 bytes surround the data, so the 8 signature bytes make a block
    // of 34.
    ASSERT_EQ(block.size(), 26 + sizeof png);
    ASSERT_EQ(WriteTransferBlock(content, block, TransferVersion::NoItems, ActiveCodePage()), block.size());
    const auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, static_cast<std::uint32_t>(FormatPng));
    // Passing both end iterators makes a difference in length fail too, not just a differing byte.
    EXPECT_TRUE(std::equal(info->data.begin(), info->data.end(), std::begin(png), std::end(png)));
}

} // namespace
} // namespace wk::qzic
