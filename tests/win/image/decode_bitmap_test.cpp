// Decoding through the imaging component into the 24-bit DIB: palettes with and without alpha,
// 16 bits per channel, frame 0 of a GIF, the converter, and CMYK JPEGs.
#include "tests/win/image/wic_corpus.h"
#include "image/image_fields.h"

#include "control/error_report.h"
#include "base/exception.h"
#include "image/format_table.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"

#include <wincodec.h>

#include <cstdlib>

namespace wk::qzic::test {
namespace {

// Loads corpus pictures into a control, decodes them, and compares chosen pixels with values
// worked out by hand or read straight from the imaging component. The state under test is the
// control's image: its raster part holds the encoded bytes and the recorded pixel format, and
// decoding turns these into a bitmap. Some tests therefore change raster fields between loading
// and decoding, to choose a path or force a failure. The failure tests then look at the thrown
// code, the flags left on the image and the notices the parent received.
class DecodeBitmapTest : public PictureTest {
protected:
    void LoadAndDecode(const std::string& name, std::uint32_t format) {
        Load(name, format);
        DecodeToBitmap(control().image);
        ASSERT_TRUE(raster().decoded);
    }
    // Compares from x = 0 as many pixels as the list holds; the rest of the row goes unchecked.
    // The tolerance applies to each channel separately.
    void ExpectRow(std::int32_t y, std::initializer_list<Bgr> expected, int tolerance = 0) {
        std::int32_t x = 0;
        for (const Bgr& e : expected) {
            const Bgr got = Pixel(x, y);
            const bool close = std::abs(got.blue - e.blue) <= tolerance && std::abs(got.green - e.green) <= tolerance &&
                              std::abs(got.red - e.red) <= tolerance;
            EXPECT_TRUE(close) << "pixel " << x << ", " << y << ": " << got << " expected " << e;
            ++x;
        }
    }
};

// The samples of frame 0 as the component hands them out, read without the library.
std::vector<std::uint8_t> FrameSamples(const std::uint8_t* data, std::uint64_t size) {
    std::vector<std::uint8_t> samples;
    const HRESULT init = ::CoInitialize(nullptr);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    UINT w = 0, h = 0;
    // The first call that fails ends the chain, so the later pointers stay null and the samples
    // stay empty.
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h))) {
        // Assumes four bytes a pixel with no row padding, so a 16 × 16 CMYK frame gives 1024
        // bytes.
        samples.resize(std::size_t{w} * h * 4);
        if (FAILED(frame->CopyPixels(nullptr, w * 4, static_cast<UINT>(samples.size()), samples.data())))
            samples.clear();
    }
    // Users go before what they use, and all of them before COM is closed.
    for (IUnknown* object : std::initializer_list<IUnknown*>{frame, decoder, stream, factory})
        if (object) object->Release();
    // S_FALSE means COM was already initialised on this thread, but that call must be balanced
    // too; a failed one must not be.
    if (init == S_OK || init == S_FALSE) ::CoUninitialize();
    return samples;
}

// Straight alpha blending with the division truncated: Over(128, 128, 255) is (16384 + 32385) /
// 255 = 191.
constexpr std::uint8_t Over(std::uint32_t channel, std::uint32_t alpha, std::uint32_t background) {
    return static_cast<std::uint8_t>((channel * alpha + (255 - alpha) * background) / 255);
}

TEST_F(DecodeBitmapTest, TransparentPaletteEntriesShowTheBackgroundColour) {
    LoadAndDecode("palette_trns_bkgd.png", FormatPng);
    // The bKGD colour where the component reads the chunk, white where it does not (Wine 8).
    const BackgroundColor bg = raster().background;
    const Bgr red{0, 0, 255}, background{std::uint8_t(bg.blue), std::uint8_t(bg.green), std::uint8_t(bg.red)};
    const Bgr half{Over(0, 128, bg.blue), Over(128, 128, bg.green), Over(0, 128, bg.red)};
    ExpectRow(0, {red, background, half, {30, 200, 10}});
    // Row 0 mirrored, so that rows decoded in the wrong order would fail.
    ExpectRow(1, {{30, 200, 10}, half, background, red});
}

TEST_F(DecodeBitmapTest, HalfTransparentPixelsAreCompositedOverWhite) {
    LoadAndDecode("rgba_half.png", FormatPng);
    // Alpha 255, 0, 128 and 64 in turn; the last two come to {152, 177, 227} and {255, 191, 191}.
    ExpectRow(0, {{50, 100, 200},
                  {255, 255, 255},
                  {Over(50, 128, 255), Over(100, 128, 255), Over(200, 128, 255)},
                  {Over(255, 64, 255), Over(0, 64, 255), Over(0, 64, 255)}});
}

TEST_F(DecodeBitmapTest, EightBitPaletteWithoutAlpha) {
    LoadAndDecode("palette_opaque.png", FormatPng);
    EXPECT_EQ(raster().pixelFormatIndex, 7); // 8bppIndexed
    const Bgr red{0, 0, 255}, blue{255, 0, 0}, green{0, 128, 0}, fourth{30, 200, 10};
    ExpectRow(0, {red, blue, green, fourth});
    ExpectRow(1, {fourth, green, blue, red});
}

TEST_F(DecodeBitmapTest, SixteenBitsPerChannel) {
    LoadAndDecode("rgb48.png", FormatPng);
    ExpectRow(0, {{0x00, 0x80, 0xFF}, {0xFF, 0x40, 0x00}});
    ExpectRow(1, {{0x40, 0xFF, 0x80}, {0, 0, 0}});
}

TEST_F(DecodeBitmapTest, MultiFrameGifShowsFrameZero) {
    LoadAndDecode("three_frames.gif", FormatGif);
    const Bgr red{0, 0, 255};
    for (std::int32_t y = 0; y < 4; ++y) ExpectRow(y, {red, red, red, red, red, red});
}

TEST_F(DecodeBitmapTest, OpaqueRgbGoesThroughTheConverter) {
    LoadAndDecode("rgb.png", FormatPng);
    // Blue comes first in Bgr, so swapped channels would read {1, 2, 3}.
    ExpectRow(0, {{3, 2, 1}, {3, 2, 1}, {3, 2, 1}, {3, 2, 1}});
    ExpectRow(1, {{3, 2, 1}, {3, 2, 1}, {3, 2, 1}, {3, 2, 1}});
}

TEST_F(DecodeBitmapTest, CmykJpegByTheInvertedCmykRule) {
    LoadAndDecode("cmyk_plain.jpg", FormatJpeg);
    ASSERT_TRUE(raster().invertedCmyk);
    const auto samples = FrameSamples(raster().encoded.data(), raster().encoded.size());
    // Also stops the test when FrameSamples failed, before the empty vector is indexed.
    ASSERT_EQ(samples.size(), 16u * 16u * 4u);
    for (std::int32_t y : {0, 7, 15}) {
        const std::uint8_t* p = &samples[y * 16 * 4];
        // The fourth sample scales the other three. MulDiv rounds to nearest where plain division
        // truncates: 200 * 130 / 255 gives 102, not 101.
        const auto scaled = [&](int channel) { return std::uint8_t(::MulDiv(p[3], p[channel], 255)); };
        ExpectRow(y, {{scaled(2), scaled(1), scaled(0)}});
    }
}

// Expected to fail on Wine 8, whose JPEG decoder already undoes the inversion of Adobe CMYK
// samples; see CMakeLists.txt.
TEST_F(DecodeBitmapTest, DISABLED_AdobeCmykJpegShowsItsColours) {
    LoadAndDecode("cmyk_plain.jpg", FormatJpeg);
    for (std::int32_t y : {0, 7, 15}) ExpectRow(y, {{0, 0, 255}, {0, 0, 255}}, 8);
}

TEST_F(DecodeBitmapTest, CmykJpegThroughTheComponent) {
    // As Windows records a CMYK JPEG that carries a JFIF segment.
    Load("cmyk_app0.jpg", FormatJpeg);
    // Cleared after loading and before decoding, so that the inverted rule is not chosen whatever
    // loading recorded.
    raster().invertedCmyk = false;
    DecodeToBitmap(control().image);
    ASSERT_TRUE(raster().decoded);
    for (std::int32_t y : {0, 7, 15}) ExpectRow(y, {{0, 0, 255}, {0, 0, 255}}, 8);
}

TEST_F(DecodeBitmapTest, ChangedPixelFormatFailsAndMarksTheDecodingFailure) {
    Load("palette_opaque.png", FormatPng);
    DecodeToBitmap(control().image);
    // Gives the display bitmap something to lose, so that the last check proves the failure
    // discards it.
    raster().display.reset(::CreateBitmap(1, 1, 1, 32, nullptr));
    const auto other = CorpusFile("rgb.png");
    // The bytes are now those of an RGB picture, while the pixel format recorded at loading is
    // still the palette one.
    StoreEncodedBytes(control().image, other.data(), other.size());
    std::uint32_t code = 0;
    try {
        DecodeToBitmap(control().image);
    } catch (const wk::exception& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0x0303100Du);
    EXPECT_NE(Fields(control().image).flags & image_state::DecodeFailure, 0u);
    EXPECT_FALSE(raster().decoded);
    EXPECT_FALSE(raster().display);
}

TEST_F(DecodeBitmapTest, DecodingFailureIsReportedOnceUntilADecodeSucceeds) {
    Load("rgb.png", FormatPng);
    const GUID recorded = raster().pixelFormat;
    // A recorded format that differs from the file's makes each decode fail until the saved one is
    // put back.
    raster().pixelFormat = GUID_WICPixelFormat8bppGray;
    auto failingPaint = [&] {
        try {
            DecodeToBitmap(control().image);
        } catch (const wk::exception& e) {
            ReportError(control(), e.code);
        }
    };
    failingPaint();
    failingPaint();
    // Lets a queued notice arrive before the count, so that a late second one would be seen.
    PumpMessages();
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
    // Only the low 24 bits are kept: 0x0303100D becomes 0x03100D.
    EXPECT_EQ(::GetICErrorCode(), 0x0303100Du & 0xFFFFFF);

    raster().pixelFormat = recorded;
    DecodeToBitmap(control().image);
    // A successful decode clears both flags, which is what lets the next failure be reported
    // again.
    EXPECT_EQ(Fields(control().image).flags & (image_state::DecodeFailure | image_state::DecodeReported), 0u);
    raster().pixelFormat = GUID_WICPixelFormat8bppGray;
    failingPaint();
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 2u);
}

TEST_F(DecodeBitmapTest, DecodingAgainReplacesTheBitmap) {
    LoadAndDecode("rgb.png", FormatPng);
    // Counted after the first decode, so that a bitmap not freed on replacement would raise the
    // later count.
    const long held = OwnedGraphicsHandles();
    DecodeToBitmap(control().image);
    DecodeToBitmap(control().image);
    EXPECT_EQ(OwnedGraphicsHandles(), held);
}

TEST_F(DecodeBitmapTest, NothingToDecode) {
    std::uint32_t code = 0;
    try {
        DecodeToBitmap(control().image);
    } catch (const wk::exception& e) {
        code = e.code;
    }
    // An empty control has its own code, distinct from the format mismatch, but sets the same
    // failure flag.
    EXPECT_EQ(code, 0x03031004u);
    EXPECT_NE(Fields(control().image).flags & image_state::DecodeFailure, 0u);
}

} // namespace
} // namespace wk::qzic::test
