// HarfBuzz, FriBidi and FreeType behind the shaper interface, as text layout uses them.
#include "tests/native/svg/shaper_contract.h"
#include <hb-ot.h>

#include "tools/svg-native/native_services.h"

namespace wk::qzic::svg {
namespace {

TEST(HarfBuzzShaper, MeetsTheShaperContract) {
    native::HarfBuzzShaper shaper;
    testing::CheckShaperContract(shaper);
}

// A character that no installed font has still gives a cluster, drawn as nothing.
TEST(HarfBuzzShaper, MissingCharactersKeepTheirCluster) {
    native::HarfBuzzShaper shaper;
    const auto glyphs = testing::ShapeText(shaper, U"a\U0010FFFDb", "DejaVu Sans");
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs[1].glyph, 0u);
}

// The language system tags that the Windows shaper hands to Uniscribe are the ones HarfBuzz
// chooses for the same xml:lang.
TEST(OpenTypeLanguage, AgreesWithHarfBuzz) {
    const char* const languages[] = {
        "af", "am", "ar", "as", "az", "be", "bg", "bn", "bo", "br", "bs", "ca", "crh", "cs", "cy", "da", "de", "dv",
        "el", "en", "eo", "es", "et", "eu", "fa", "fi", "fo", "fr", "ga", "gd", "gl", "gu", "ha", "he", "hi", "hr",
        "hu", "hy", "id", "is", "it", "iu", "ja", "ka", "kk", "km", "kn", "ko", "ku", "ky", "lo", "lt", "lv", "mk",
        "ml", "mn", "mo", "mr", "ms", "mt", "my", "nb", "ne", "nl", "nn", "no", "or", "pa", "pl", "ps", "pt", "ro",
        "ru", "sa", "sd", "se", "si", "sk", "sl", "sq", "sr", "sv", "sw", "ta", "te", "tg", "th", "tk", "tr", "tt",
        "ug", "uk", "ur", "uz", "vi", "yi", "zh",
        // Subtags after the language, case, and Chinese by script and region.
        "sr-Latn-RS", "EN_us", "TR", "zh-TW", "zh-Hant", "zh-HK", "zh-CN", "zh-Hans-SG", "zh-MO"};
    for (const char* language : languages) {
        hb_tag_t tags[4];
        unsigned count = 4;
        hb_ot_tags_from_script_and_language(HB_SCRIPT_UNKNOWN, hb_language_from_string(language, -1), nullptr, nullptr,
                                            &count, tags);
        ASSERT_GE(count, 1u) << language;
        char expected[5] = {};
        hb_tag_to_string(tags[0], expected);
        EXPECT_EQ(OpenTypeLanguage(language), std::string_view(expected, 4)) << language;
    }
    for (const char* unknown : {"", "x", "qaa", "-de", "toolong"}) EXPECT_EQ(OpenTypeLanguage(unknown), "") << unknown;
}

} // namespace
} // namespace wk::qzic::svg
