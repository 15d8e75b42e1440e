// The picture record: what a new control holds, what emptying releases and keeps, stored bytes,
// the key rules of SetImageFormat and SelectImageFormat, and where the resolution comes from.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "include/qz34_ic.h"
#include "image/codec_lists.h"
#include "image/image_content.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/control_fixture.h"
#include "image/image_fields.h"

namespace wk::qzic::test {
namespace {

// Gives each test a new control with an empty picture. The assertion in SetUp is fatal, which
// makes GoogleTest skip the test body, so control() is not reached without a window. The four
// bytes are no real picture; these tests store them and set keys but do not decode them.
class ImageContentTest : public ControlTest {
protected:
    void SetUp() override {
        window = CreateControl();
        ASSERT_NE(window, nullptr);
    }
    ImageControl& control() { return ObjectOf(window); }
    HWND window = nullptr;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
};

TEST_F(ImageContentTest, NewControlHoldsNothing) {
    EXPECT_FALSE(HoldsImage(control().image));
    // -1 stands for no pixel format, as 0 and up are usable as row numbers.
    EXPECT_EQ(Fields(control().image).raster.pixelFormatIndex, -1);
    EXPECT_EQ(Fields(control().image).raster.background.red, 255u);
    EXPECT_TRUE(Fields(control().image).imageKey.IsNone());
}

TEST_F(ImageContentTest, EmptyImageReleasesEverythingButKeepsScaleBitsAndPixelFormatIndex) {
    ImageControl& c = control();
    Fields(c.image).vector.svg.assign({'<', 's'});
    // Checked before any bytes are stored, so SVG text alone is enough to count as a picture.
    EXPECT_TRUE(HoldsImage(c.image));
    StoreEncodedBytes(c.image, bytes, sizeof bytes);
    // The bitmap's ownership moves into the raster part, and emptying has to release it.
    Fields(c.image).raster.decoded.Adopt(UniqueBitmap(::CreateBitmap(2, 2, 1, 32, nullptr)));
    Fields(c.image).raster.background = {1, 2, 3};
    Fields(c.image).raster.pixelFormatIndex = 17;
    // Closing the recording at once yields a valid handle of an empty metafile, which the vector
    // part then owns.
    Fields(c.image).vector.emf.reset(::CloseEnhMetaFile(::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr)));
    Fields(c.image).fileName = L"C:\\a.png";
    c.pastedSize = {5, 6};
    // With every bit set, the value left afterwards shows exactly what emptying keeps: 0x300 of
    // the control's flags and nothing of the picture's.
    c.stateFlags = 0xFFFFFFFF;
    Fields(c.image).flags = 0xFFFFFFFF;
    // Comes after the bytes are stored, so that the image key and the current codec are filled and
    // there is something to clear.
    SetImageFormat(c.image, FormatKey::BuiltIn(4));
    EmptyImage(c);
    EXPECT_FALSE(HoldsImage(c.image));
    EXPECT_FALSE(Fields(c.image).raster.decoded);
    EXPECT_FALSE(Fields(c.image).vector.emf);
    EXPECT_TRUE(Fields(c.image).vector.svg.empty());
    EXPECT_TRUE(Fields(c.image).fileName.empty());
    EXPECT_EQ(Fields(c.image).raster.background.red, 255u);
    EXPECT_EQ(Fields(c.image).raster.background.green, 255u);
    EXPECT_EQ(Fields(c.image).raster.background.blue, 255u);
    // The index outlives the picture, unlike the background, which returns to white. After
    // emptying it therefore says nothing about whether a picture is held.
    EXPECT_EQ(Fields(c.image).raster.pixelFormatIndex, 17);
    EXPECT_EQ(c.pastedSize.cx, 0);
    EXPECT_EQ(c.stateFlags, 0x300u);
    EXPECT_EQ(Fields(c.image).flags, 0u);
    EXPECT_TRUE(Fields(c.image).imageKey.IsNone());
    EXPECT_TRUE(Fields(c.image).currentCodec.name.empty());
}

TEST_F(ImageContentTest, WmClearEmptiesAndKeepsFitMode) {
    ImageControl& c = control();
    StoreEncodedBytes(c.image, bytes, sizeof bytes);
    c.stateFlags |= state::FitToRect | state::PastedPixels;
    EXPECT_EQ(::SendMessageW(window, WM_CLEAR, 0, 0), 0);
    EXPECT_FALSE(HoldsImage(c.image));
    // Compared as a whole, so PastedPixels must be gone and no other bit may have appeared.
    EXPECT_EQ(c.stateFlags, state::FitToRect);
}

TEST_F(ImageContentTest, StoreBytesCopiesUnlessGivenTheBlockItself) {
    ImageControl& c = control();
    StoreEncodedBytes(c.image, bytes, sizeof bytes);
    std::uint8_t* block = Fields(c.image).raster.encoded.data();
    // Another address shows that the bytes were copied, so the caller's buffer need not outlive
    // the call.
    ASSERT_NE(block, bytes);
    // Storing the block into itself must keep the same memory. Releasing it first, as for a new
    // picture, would leave nothing valid to copy from.
    StoreEncodedBytes(c.image, block, 4);
    EXPECT_EQ(Fields(c.image).raster.encoded.data(), block);
    // The format is passed along with vector data and becomes its source key, while encoded bytes
    // get their key later through SetImageFormat.
    StoreSourceBytes(c.image, bytes, 3, FormatEmf);
    EXPECT_EQ(Fields(c.image).vector.sourceKey, FormatKey::BuiltIn(7));
    EXPECT_EQ(Fields(c.image).vector.source.size(), 3u);
}

// The image key follows the encoded bytes when there are any, else the vector data.
TEST_F(ImageContentTest, SetImageFormatKeyRules) {
    ImageControl& c = control();
    StoreEncodedBytes(c.image, bytes, sizeof bytes);
    EXPECT_EQ(SetImageFormat(c.image, FormatKey::BuiltIn(4)), FormatKey::BuiltIn(4));
    EXPECT_EQ(Fields(c.image).raster.encodedKey, FormatKey::BuiltIn(4));
    EXPECT_TRUE(Fields(c.image).vector.vectorKey.IsNone());
    EXPECT_EQ(Fields(c.image).currentCodec.name, L"Portable Network Graphics");

    // A vector number with encoded bytes present keeps the image key on the encoded key.
    EXPECT_EQ(SetImageFormat(c.image, FormatKey::BuiltIn(7)), FormatKey::BuiltIn(4));
    // The vector key is recorded all the same, although the image key stays with the encoded
    // bytes.
    EXPECT_EQ(Fields(c.image).vector.vectorKey, FormatKey::BuiltIn(7));

    // A position alone names a built-in format.
    EXPECT_EQ(SetImageFormat(c.image, {0, 2}), FormatKey::BuiltIn(2));
    EXPECT_EQ(Fields(c.image).currentCodec.name, L"Tagged Image Format");

    // No format with encoded bytes falls back to the encoded key.
    EXPECT_EQ(SetImageFormat(c.image, {}), FormatKey::BuiltIn(2));

    // Encoded bytes take precedence over vector data, so they have to go before the vector rules
    // can be seen.
    EmptyImage(c);
    StoreSourceBytes(c.image, bytes, 3, FormatSvg);
    EXPECT_EQ(SetImageFormat(c.image, FormatKey::BuiltIn(8)), FormatKey::BuiltIn(8));
    EXPECT_EQ(Fields(c.image).vector.vectorKey, FormatKey::BuiltIn(8));
    EXPECT_EQ(SetImageFormat(c.image, {}), FormatKey::BuiltIn(8)) << "no format with vector data: the source key";
    // Setting a vector format must leave the key of the encoded bytes alone.
    EXPECT_TRUE(Fields(c.image).raster.encodedKey.IsNone());

    // A raster number without encoded bytes but with vector data also names the vector key.
    EXPECT_EQ(SetImageFormat(c.image, FormatKey::BuiltIn(5)), FormatKey::BuiltIn(5));
    EXPECT_EQ(Fields(c.image).vector.vectorKey, FormatKey::BuiltIn(5));

    EmptyImage(c);
    // An old name is planted so that the clearing can be observed.
    Fields(c.image).currentCodec.name = L"stale";
    EXPECT_TRUE(SetImageFormat(c.image, {}).IsNone());
    EXPECT_TRUE(Fields(c.image).currentCodec.name.empty()) << "nothing held: the current codec is cleared";
    EXPECT_TRUE(SetImageFormat(c.image, {0, 12}).IsNone()) << "a large position alone names no built-in format";
}

TEST_F(ImageContentTest, SelectImageFormatResolvesCodecOnlyKeys) {
    ImageControl& c = control();
    StoreEncodedBytes(c.image, bytes, sizeof bytes);
    // The key holds a format and then a position. Format 0 with position 5 lies within the
    // built-in rows and becomes format 5.
    SelectImageFormat(c.image, {0, 5});
    EXPECT_EQ(Fields(c.image).imageKey, FormatKey::BuiltIn(5));
    CodecList decoders;
    // Fatal, because the ninth row is read next.
    ASSERT_GT(BuildDecoderList(decoders, true), 8u);
    // The first installed codec beyond the built-in rows, named by its position alone.
    const CodecInfo& ninth = decoders[8];
    // Position 9 is index 8 of the list. The expected key is taken from that row, since which
    // codec stands there depends on the machine.
    SelectImageFormat(c.image, {0, 9});
    EXPECT_EQ(Fields(c.image).imageKey, ninth.key);
    EXPECT_EQ(Fields(c.image).currentCodec.name, ninth.name);
    // A position past the list names no format: the codec is cleared and the picture's
    // encoded key stands.
    SelectImageFormat(c.image, {0, static_cast<std::uint32_t>(decoders.size() + 1)});
    EXPECT_TRUE(Fields(c.image).currentCodec.name.empty());
    // The encoded key is still the one set by the previous selection, so the image key does not
    // change although the codec is cleared.
    EXPECT_EQ(Fields(c.image).imageKey, ninth.key);
    EmptyImage(c);
    // The same position with nothing held: there is no encoded key to fall back to, so the image
    // key is none.
    SelectImageFormat(c.image, {0, static_cast<std::uint32_t>(decoders.size() + 1)});
    EXPECT_TRUE(Fields(c.image).imageKey.IsNone());
}

TEST_F(ImageContentTest, ResolutionComesFromTheRasterOrVectorPart) {
    ImageControl& c = control();
    // This one-byte array hides the fixture's four bytes of the same name.
    const std::uint8_t bytes[] = {1};
    Fields(c.image).raster.encoded.Assign(1, bytes);
    Fields(c.image).raster.resolution = 300;
    EXPECT_EQ(::SendMessageW(window, ICM_GETRESOLUTION, 0, 0), 300);
    // The encoded bytes are still there, so the next answer shows that vector data goes first:
    // 1440 and not 300.
    Fields(c.image).vector.source.Assign(1, bytes);
    Fields(c.image).vector.unitsPerInch = 1440;
    EXPECT_EQ(::SendMessageW(window, ICM_GETRESOLUTION, 0, 0), 1440);
    // Zero units per inch means the value is unknown, and the answer is 96 and not the raster's
    // 300.
    Fields(c.image).vector.unitsPerInch = 0;
    EXPECT_EQ(::SendMessageW(window, ICM_GETRESOLUTION, 0, 0), 96);
}

} // namespace
} // namespace wk::qzic::test
