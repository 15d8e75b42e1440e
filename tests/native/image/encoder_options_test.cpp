// The encoder option of a raster save: at most one property, by codec position and quality.
#include <gtest/gtest.h>

#include "image/encoder_options.h"

namespace wk::qzic {
namespace {

// The value is compared as well as the property, so a result of None must also carry the default
// value.
constexpr EncoderOption None{};
constexpr EncoderOption Quality(float v) { return {EncoderProperty::ImageQuality, v}; }
// The value is 1.0 whatever quality was asked for; the TIFF cases at 0, 40 and 100 all expect it.
constexpr EncoderOption Compression{EncoderProperty::CompressionQuality, 1.0f};
constexpr EncoderOption Lossless{EncoderProperty::Lossless, 1.0f};

struct Case {
    const char* what;
    std::uint32_t position;
    // In percent: 75 becomes 0.75, and anything above 100 counts as 100. For JPEG and installed
    // codecs 0 means that no property is written, while TIFF still gets its compression.
    std::uint32_t quality;
    // Changes the outcome just for installed codecs at 100 or more: position 9 gives Lossless at
    // 100 but ImageQuality 0.99 at 99.
    bool lossless;
    EncoderOption expected;
};

// Positions: 1 BMP, 2 WMF, 3 PNG, 4 JPEG, 5 EMF, 6 TIFF, 7 GIF, 8 SVG, 9 on installed codecs.
const Case cases[] = {
    {"BMP writes nothing", 1, 75, false, None},
    {"PNG writes nothing, even at 100", 3, 100, true, None},
    {"GIF writes nothing", 7, 50, false, None},
    {"JPEG at 0 leaves the codec default", 4, 0, false, None},
    {"JPEG at 1", 4, 1, false, Quality(0.01f)},
    {"JPEG at 75", 4, 75, false, Quality(0.75f)},
    {"JPEG at 99", 4, 99, false, Quality(0.99f)},
    {"JPEG at 100", 4, 100, false, Quality(1.0f)},
    {"JPEG at 250 is best", 4, 250, false, Quality(1.0f)},
    {"JPEG ignores lossless support", 4, 100, true, Quality(1.0f)},
    {"TIFF at 0", 6, 0, false, Compression},
    {"TIFF at 40", 6, 40, false, Compression},
    {"TIFF at 100", 6, 100, true, Compression},
    {"lossless codec at 100", 9, 100, true, Lossless},
    {"lossless codec at 250", 12, 250, true, Lossless},
    {"lossless codec at 99 is lossy", 9, 99, true, Quality(0.99f)},
    {"lossless codec at 0", 9, 0, true, None},
    {"lossy codec at 100", 9, 100, false, Quality(1.0f)},
    {"lossy codec at 30", 10, 30, false, Quality(0.30f)},
    {"lossy codec at 0", 9, 0, false, None},
    {"any other position as an installed codec", 0, 60, false, Quality(0.60f)},
};

TEST(EncoderOptions, OnePropertyByPositionAndQuality) {
    for (const Case& c : cases) {
        const EncoderOption got = ChooseEncoderOption(c.position, c.quality, c.lossless);
        EXPECT_EQ(got.property, c.expected.property) << c.what;
        // A quality divided by 100 may differ from the literal in its last bits, so the comparison
        // allows a small rounding difference.
        EXPECT_FLOAT_EQ(got.value, c.expected.value) << c.what;
    }
}

TEST(EncoderOptions, NamesAsTheEncodersKnowThem) {
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::ImageQuality), L"ImageQuality");
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::CompressionQuality), L"CompressionQuality");
    EXPECT_STREQ(EncoderPropertyName(EncoderProperty::Lossless), L"Lossless");
    // None has no name; a caller must test for null before it uses the result as a string.
    EXPECT_EQ(EncoderPropertyName(EncoderProperty::None), nullptr);
}

} // namespace
} // namespace wk::qzic
