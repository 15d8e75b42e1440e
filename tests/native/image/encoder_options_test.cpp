// The encoder option of a raster save: at most one property, by writer and quality.
#include <gtest/gtest.h>

#include "image/encoder_options.h"

namespace wk::qzic {
namespace {

// The table compares the value as well as the property, so a case without a property must also
// return this default value.
constexpr EncoderOption None{};
// Quality as a fraction of 100: 75 is expected as 0.75, and 250 as 1.0, the same as 100.
constexpr EncoderOption Quality(float v) { return {EncoderProperty::ImageQuality, v}; }
// The TIFF rows at 0, 40 and 100 all expect this, so quality has no effect there and 0 does not
// mean "no property" as it does for JPEG.
constexpr EncoderOption Compression{EncoderProperty::CompressionQuality, 1.0f};
// Expected only for an installed codec that supports lossless and a quality of 100 or more; at 99
// the same codec gets ImageQuality 0.99.
constexpr EncoderOption Lossless{EncoderProperty::Lossless, 1.0f};

struct Case {
    const char* what;
    RasterWriter writer;
    std::uint32_t quality;
    // Whether the codec can save losslessly; the JPEG row that sets it still expects ImageQuality
    // 1.0.
    bool lossless;
    EncoderOption expected;
};

constexpr RasterWriter Bmp = RasterWriter::Bmp, Png = RasterWriter::Png, Jpeg = RasterWriter::Jpeg,
                       Tiff = RasterWriter::Tiff, Gif = RasterWriter::Gif, Installed = RasterWriter::Installed;

const Case cases[] = {
    {"BMP writes nothing", Bmp, 75, false, None},
    {"PNG writes nothing, even at 100", Png, 100, true, None},
    {"GIF writes nothing", Gif, 50, false, None},
    {"JPEG at 0 leaves the codec default", Jpeg, 0, false, None},
    {"JPEG at 1", Jpeg, 1, false, Quality(0.01f)},
    {"JPEG at 75", Jpeg, 75, false, Quality(0.75f)},
    {"JPEG at 99", Jpeg, 99, false, Quality(0.99f)},
    {"JPEG at 100", Jpeg, 100, false, Quality(1.0f)},
    {"JPEG at 250 is best", Jpeg, 250, false, Quality(1.0f)},
    {"JPEG ignores lossless support", Jpeg, 100, true, Quality(1.0f)},
    {"TIFF at 0", Tiff, 0, false, Compression},
    {"TIFF at 40", Tiff, 40, false, Compression},
    {"TIFF at 100", Tiff, 100, true, Compression},
    {"lossless codec at 100", Installed, 100, true, Lossless},
    {"lossless codec at 250", Installed, 250, true, Lossless},
    {"lossless codec at 99 is lossy", Installed, 99, true, Quality(0.99f)},
    {"lossless codec at 0", Installed, 0, true, None},
    {"lossy codec at 100", Installed, 100, false, Quality(1.0f)},
    {"lossy codec at 30", Installed, 30, false, Quality(0.30f)},
    {"lossy codec at 0", Installed, 0, false, None},
    {"any other position as an installed codec", Installed, 60, false, Quality(0.60f)},
};

TEST(EncoderOptions, OnePropertyByWriterAndQuality) {
    for (const Case& c : cases) {
        const EncoderOption got = ChooseEncoderOption(c.writer, c.quality, c.lossless);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the label
        // tells which row failed.
        EXPECT_EQ(got.property, c.expected.property) << c.what;
        // Allows a few units of rounding, since a computed fraction need not match a literal such
        // as 0.99f bit for bit.
        EXPECT_FLOAT_EQ(got.value, c.expected.value) << c.what;
    }
}

TEST(EncoderOptions, NamesAsTheEncodersKnowThem) {
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::ImageQuality), L"ImageQuality");
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::CompressionQuality), L"CompressionQuality");
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::Lossless), L"Lossless");
    // No property gives a null pointer, not an empty string, so a caller must check before reading
    // the name.
    EXPECT_EQ(EncoderPropertyName(EncoderProperty::None), nullptr);
}

} // namespace
} // namespace wk::qzic
