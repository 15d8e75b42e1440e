// Identifying the codec of a picture: the built-in format of each corpus picture, and nothing for
// noise or no bytes.
#include "tests/win/image/wic_corpus.h"

#include "image/format_table.h"
#include "image/wic_decode.h"

#include <wincodec.h>

namespace wk::qzic::test {
namespace {

TEST(IdentifyCodec, NamesTheBuiltInFormatOfEachPicture) {
    struct Case {
        const char* name;
        std::uint32_t format;
        const GUID* container;
    } cases[] = {
        {"rgb.png", FormatPng, &GUID_ContainerFormatPng},
        {"three_frames.gif", FormatGif, &GUID_ContainerFormatGif},
        {"res_300x72.tif", FormatTiff, &GUID_ContainerFormatTiff},
        {"cmyk_plain.jpg", FormatJpeg, &GUID_ContainerFormatJpeg},
    };
    for (const Case& c : cases) {
        const auto bytes = CorpusFile(c.name);
        CodecInfo codec;
        // The key is the return value and the codec description goes to the optional last
        // argument; both must name the same format.
        EXPECT_EQ(IdentifyCodec(bytes.data(), bytes.size(), &codec), FormatKey::BuiltIn(c.format)) << c.name;
        EXPECT_TRUE(codec.container == *c.container) << c.name;
        // Without the output argument the answer must be the same.
        EXPECT_EQ(IdentifyCodec(bytes.data(), bytes.size()), FormatKey::BuiltIn(c.format)) << c.name;
    }
}

TEST(IdentifyCodec, NothingReadsNoiseOrNoBytes) {
    const std::uint8_t noise[32] = {0x13, 0x37};
    CodecInfo codec;
    // The output is filled with old values first, to show that a failed identification resets it
    // and does not leave the last codec in place.
    codec.container = GUID_ContainerFormatPng;
    codec.name = L"stale";
    EXPECT_TRUE(IdentifyCodec(noise, sizeof noise, &codec).IsNone());
    EXPECT_TRUE(codec.name.empty());
    EXPECT_TRUE(codec.container == GUID{});
    // A null pointer with a length, and then a valid pointer with length 0, give no key instead of
    // an error.
    EXPECT_TRUE(IdentifyCodec(nullptr, 10, &codec).IsNone());
    EXPECT_TRUE(IdentifyCodec(noise, 0, &codec).IsNone());
}

} // namespace
} // namespace wk::qzic::test
