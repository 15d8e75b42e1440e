// What a load reads of the first frame through the imaging component: palette and transparency,
// background, resolution, frame count and the CMYK JPEG rule.
#include "tests/win/image/wic_corpus.h"
#include "tests/win/support/code_of.h"
#include "image/image_fields.h"

#include "base/exception.h"
#include "image/codec_lists.h"
#include "image/format_table.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"
#include "image/wic_session.h"

#include <wincodec.h>

namespace wk::qzic::test {
namespace {

using FramePropertiesTest = PictureTest;

// The expected colours are computed from the background the load recorded, so the test holds
// whether or not the decoder could read the picture's own background.
TEST_F(FramePropertiesTest, PaletteWithTransparencyIsReadAndCompositedOverTheBackground) {
    Load("palette_trns_bkgd.png", FormatPng);
    RasterPart& r = raster();
    EXPECT_EQ(r.transparency, 1u);
    EXPECT_EQ(r.pixelFormatIndex, 5); // 2bppIndexed: four palette entries
    ASSERT_EQ(r.paletteCount, 4u);
    EXPECT_EQ(r.paletteAllocated, 4u);
    // Entries composited over the background; their alpha bytes are kept.
    const BackgroundColor bg = r.background;
    // Integer blend of one channel, rounded down. Over white, the green of entry 2 is (128 * 128 +
    // 127 * 255) / 255 = 191, and its red and blue are 127.
    auto over = [](std::uint32_t c, std::uint32_t a, std::uint32_t b) { return (c * a + (255 - a) * b) / 255; };
    EXPECT_EQ(r.palette[0], 0xFFFF0000u);
    // This entry has alpha 0, so it becomes the background colour entirely and keeps 0 in its top
    // byte.
    EXPECT_EQ(r.palette[1], bg.red << 16 | bg.green << 8 | bg.blue);
    EXPECT_EQ(r.palette[2], 0x80000000u | over(0, 128, bg.red) << 16 | over(128, 128, bg.green) << 8 |
                                over(0, 128, bg.blue));
    EXPECT_EQ(r.palette[3], 0xFF0AC81Eu);
}

// Expected to fail on Wine 8, whose PNG decoder has no bKGD metadata reader; see CMakeLists.txt.
TEST_F(FramePropertiesTest, DISABLED_BkgdIndexTakesTheBackgroundFromThePalette) {
    Load("palette_trns_bkgd.png", FormatPng);
    EXPECT_EQ(raster().background.red, 10u);
    EXPECT_EQ(raster().background.green, 200u);
    EXPECT_EQ(raster().background.blue, 30u);
    // The fully transparent entry takes the background 10, 200, 30, which is 0x0AC81E, with its
    // alpha byte still 0.
    EXPECT_EQ(raster().palette[1], 0x000AC81Eu);
}

TEST_F(FramePropertiesTest, OpaquePicturesKeepTheWhiteBackgroundAndNoPalette) {
    for (const char* name : {"palette_opaque.png", "rgb.png", "rgb48.png"}) {
        Load(name, FormatPng);
        EXPECT_EQ(raster().transparency, 0u) << name;
        EXPECT_EQ(raster().paletteCount, 0u) << name;
        // 765 is three times 255, the sum for white.
        EXPECT_EQ(raster().background.red + raster().background.green + raster().background.blue, 765u) << name;
    }
    // These two checks see the last picture of the loop, so rgb48.png has to stay at the end of
    // the list.
    EXPECT_TRUE(raster().pixelFormat == GUID_WICPixelFormat48bppRGB);
    EXPECT_EQ(raster().pixelFormatIndex, 24);
}

TEST_F(FramePropertiesTest, RgbaIsTransparentWithoutPalette) {
    Load("rgba_half.png", FormatPng);
    EXPECT_EQ(raster().transparency, 1u);
    // The decoder delivers 8-bit RGBA samples in BGRA order, hence this row of the pixel format
    // table.
    EXPECT_EQ(raster().pixelFormatIndex, pixel_row::Bgra32);
    EXPECT_EQ(raster().width, 4);
    EXPECT_EQ(raster().height, 1);
}

TEST_F(FramePropertiesTest, ResolutionRule) {
    struct Case {
        const char* name;
        std::uint32_t format, resolution;
    } cases[] = {
        {"res_300x72.tif", FormatTiff, 300}, // TIFF takes the horizontal value
        {"res_300x72.png", FormatPng, 72},   // every other format the vertical one
        {"res_0.png", FormatPng, 96},
        {"res_20000.png", FormatPng, 96},
    };
    // The last two rows hold resolutions the load does not accept, 0 and 20000, and both fall back
    // to 96. The files with 300 by 72 show which axis is taken, since the two values differ.
    for (const Case& c : cases) {
        Load(c.name, c.format);
        EXPECT_EQ(raster().resolution, c.resolution) << c.name;
    }
}

TEST_F(FramePropertiesTest, MultiFrameGifRecordsItsFrameCount) {
    Load("three_frames.gif", FormatGif);
    EXPECT_EQ(raster().frameCount, 3u);
    EXPECT_EQ(raster().width, 6);
    EXPECT_EQ(raster().height, 4);
}

TEST_F(FramePropertiesTest, CmykJpegWithoutApp0OrApp13IsMarkedInverted) {
    Load("cmyk_plain.jpg", FormatJpeg);
    EXPECT_EQ(raster().pixelFormatIndex, pixel_row::Cmyk32);
    // The pixel format is plain CMYK either way; only this mark tells the later steps that the
    // samples are inverted.
    EXPECT_TRUE(raster().invertedCmyk);
}

// Expected to fail on Wine 8 (no APP0 reader on JPEG frames); see CMakeLists.txt.
TEST_F(FramePropertiesTest, DISABLED_CmykJpegWithApp0IsLeftToTheComponent) {
    Load("cmyk_app0.jpg", FormatJpeg);
    EXPECT_EQ(raster().pixelFormatIndex, pixel_row::Cmyk32);
    EXPECT_FALSE(raster().invertedCmyk);
}

// A TIFF has no APP0 or APP13 segment either, so without the check of the format this picture
// would be marked as well.
TEST_F(FramePropertiesTest, InvertedCmykRuleIsForJpegOnly) {
    Load("cmyk.tif", FormatTiff);
    EXPECT_EQ(raster().pixelFormatIndex, pixel_row::Cmyk32);
    EXPECT_FALSE(raster().invertedCmyk);
}

TEST_F(FramePropertiesTest, WrongFormatGuessFallsBackToTheComponentsChoice) {
    const auto jpeg = CorpusFile("cmyk_plain.jpg");
    // The bytes are stored before the format is selected, because the key rules depend on whether
    // the picture holds encoded bytes.
    StoreEncodedBytes(control().image, jpeg.data(), jpeg.size());
    SelectImageFormat(control().image, FormatKey::BuiltIn(FormatGif));
    // Called directly and not through Load, so that the wrong GIF guess is still in place when the
    // JPEG bytes are read.
    ReadFrameProperties(control().image, raster().encoded.data(), raster().encoded.size());
    EXPECT_EQ(Fields(control().image).imageKey, FormatKey::BuiltIn(FormatJpeg));
    EXPECT_TRUE(Fields(control().image).currentCodec.container == GUID_ContainerFormatJpeg);
    EXPECT_TRUE(raster().invertedCmyk); // decided with the format found
}

TEST_F(FramePropertiesTest, FormatFoundByTheComponentBecomesTheImageFormat) {
    // Format 0 gives no guess at all, so the key and the codec checked below can only come from
    // what the component found.
    Load("three_frames.gif", 0);
    EXPECT_EQ(Fields(control().image).imageKey, FormatKey::BuiltIn(FormatGif));
    EXPECT_TRUE(Fields(control().image).currentCodec.container == GUID_ContainerFormatGif);
    EXPECT_EQ(raster().frameCount, 3u);
}

TEST_F(FramePropertiesTest, ClearsTheDecodingReportBits) {
    // The bits are set by hand first, since a fresh picture would pass without any clearing.
    // FitToRect lives in the control's own flag word and has to survive the load.
    Fields(control().image).flags |= image_state::DecodeFailure | image_state::DecodeReported;
    control().stateFlags |= state::FitToRect;
    Load("rgb.png", FormatPng);
    EXPECT_EQ(Fields(control().image).flags & (image_state::DecodeFailure | image_state::DecodeReported), 0u);
    EXPECT_NE(control().stateFlags & state::FitToRect, 0u);
}

TEST_F(FramePropertiesTest, BytesNoCodecReadsFailWithTheDecoderCode) {
    const std::uint8_t noise[64] = {0x13, 0x37, 0x42};
    // A null pointer with a length and a valid pointer with length 0 are both treated as no data
    // and share one code.
    EXPECT_EQ(CodeOf([&] { ReadFrameProperties(control().image, nullptr, 10); }), 0x03031004u);
    EXPECT_EQ(CodeOf([&] { ReadFrameProperties(control().image, noise, 0); }), 0x03031004u);
    const std::uint32_t code = CodeOf([&] { ReadFrameProperties(control().image, noise, sizeof noise); });
    // Windows answers "component not found", which keeps the step's code; some versions say
    // "unknown image format", which maps to the shared code.
    EXPECT_TRUE(code == 0x03031008u || code == 0x03030008u) << std::hex << code;
}

// Factory results mapped through the shared table of the boundary layer.
HRESULT factoryResult = S_OK;
// A plain function cannot carry a test's values, so it takes its answer from factoryResult. It
// clears the pointer even for S_OK, which makes the case of success without a factory possible.
HRESULT FailingFactory(IWICImagingFactory** factory) {
    *factory = nullptr;
    return factoryResult;
}

TEST_F(FramePropertiesTest, FactoryFailuresMapToTheirCodes) {
    const auto bytes = CorpusFile("rgb.png");
    struct Case {
        HRESULT hr;
        std::uint32_t code;
    } cases[] = {
        {E_OUTOFMEMORY, 0x01031001}, {E_ACCESSDENIED, 0x02031003}, {E_NOTIMPL, 0x0B031002},
        {E_INVALIDARG, 0x0A031000},  {E_FAIL, 0x03031005},         {S_OK, 0x03031005}, // success, but no factory
        {static_cast<HRESULT>(0x88982F07), 0x03030008}, {static_cast<HRESULT>(0x88982F60), 0x0C030009},
        {static_cast<HRESULT>(0x88982F61), 0x0C030009},
    };
    // DecodeToBitmap gets only the image and works on the stored bytes, so they must be there
    // before the loop; ReadFrameProperties is handed its bytes.
    StoreEncodedBytes(control().image, bytes.data(), bytes.size());
    SetFactoryCreator(FailingFactory);
    for (const Case& c : cases) {
        factoryResult = c.hr;
        // The checks in this loop are not fatal, so a wrong code in one row still lets the test
        // reach the line that removes the replaced creator.
        EXPECT_EQ(CodeOf([&] { ReadFrameProperties(control().image, bytes.data(), bytes.size()); }), c.code)
            << std::hex << c.hr;
        // Reading the properties and decoding the bitmap must report the same code for the same
        // factory result.
        EXPECT_EQ(CodeOf([&] { DecodeToBitmap(control().image); }), c.code) << std::hex << c.hr;
    }
    // The creator is not tied to one control. Left in place, it would make later tests in this
    // process fail with the last factoryResult.
    SetFactoryCreator(nullptr);
}

} // namespace
} // namespace wk::qzic::test
