#pragma once
// What text layout relies on from a platform's shaper, checked alike for HarfBuzz natively and
// for Uniscribe under Wine, with the DejaVu fonts that both find: pair kerning that font-kerning
// turns off, the "fi" ligature, Arabic joining forms in visual order, bidi levels, metrics and
// outlines by glyph id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/svg/text_shaper.h"

namespace wk::qzic::svg::testing {

inline std::vector<ShapedGlyph> ShapeText(TextShaper& shaper, std::u32string_view text, std::string_view family,
                                          bool rtl = false, bool kerning = true, bool ligatures = true) {
    ShapeRequest request;
    request.text = text;
    request.font = {family, 400, false};
    request.size = 100;
    request.direction = rtl ? TextDirection::RightToLeft : TextDirection::LeftToRight;
    request.kerning = kerning;
    request.ligatures = ligatures;
    std::vector<ShapedGlyph> glyphs;
    shaper.Shape(request, glyphs);
    return glyphs;
}

// `switchable`: whether font-kerning and text-rendering can turn the font's kerning and ligatures
// off. Wine's usp10 applies its own default features whatever the feature records ask.
inline void CheckKerning(TextShaper& shaper, bool switchable = true) {
    const auto kerned = ShapeText(shaper, U"AV", "DejaVu Serif");
    const auto plain = ShapeText(shaper, U"AV", "DejaVu Serif", false, false);
    ASSERT_EQ(kerned.size(), 2u);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(kerned[0].cluster, 0u);
    EXPECT_EQ(kerned[1].cluster, 1u);
    // DejaVu Serif kerns the pair by 0.05 em.
    EXPECT_NEAR(kerned[0].advance, 67.24, 0.1) << "A's advance of 72.22 less the pair's kerning";
    if (switchable) EXPECT_NEAR(plain[0].advance, 72.22, 0.1);
    else EXPECT_EQ(plain[0].advance, kerned[0].advance);
}

inline void CheckLigature(TextShaper& shaper, bool switchable = true) {
    const auto joined = ShapeText(shaper, U"fib", "DejaVu Sans");
    const auto apart = ShapeText(shaper, U"fib", "DejaVu Sans", false, true, false);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].cluster, 0u);
    EXPECT_EQ(joined[1].cluster, 2u);
    EXPECT_EQ(apart.size(), switchable ? 3u : 2u);
}

inline void CheckArabic(TextShaper& shaper) {
    // Meem, reh, hah, beh, alef: meem initial, hah initial, beh medial, alef final.
    const auto word = ShapeText(shaper, U"\u0645\u0631\u062D\u0628\u0627", "DejaVu Sans", true);
    const auto meem = ShapeText(shaper, U"\u0645", "DejaVu Sans", true);
    ASSERT_EQ(word.size(), 5u);
    ASSERT_EQ(meem.size(), 1u);
    EXPECT_EQ(word.back().cluster, 0u) << "the first letter is drawn rightmost";
    EXPECT_EQ(word.front().cluster, 4u);
    EXPECT_NE(word.back().glyph, meem[0].glyph) << "the initial form, not the isolated one";
    EXPECT_NE(meem[0].glyph, 0u);
}

// xml:lang reaches the font's language system: DejaVu Sans has Serbian forms of Cyrillic be.
inline void CheckLanguage(TextShaper& shaper) {
    auto be = [&](std::string_view language) {
        ShapeRequest request;
        request.text = U"\u0431";
        request.font = {"DejaVu Sans", 400, false};
        request.language = language;
        std::vector<ShapedGlyph> glyphs;
        shaper.Shape(request, glyphs);
        return glyphs.size() == 1 ? glyphs[0].glyph : 0u;
    };
    const std::uint32_t plain = be(""), russian = be("ru"), serbian = be("sr-RS");
    EXPECT_NE(plain, 0u);
    EXPECT_EQ(russian, plain);
    EXPECT_NE(serbian, plain) << "the Serbian be";
    EXPECT_EQ(be("SR"), serbian) << "language tags are case-insensitive";
}

inline void CheckBidi(TextShaper& shaper) {
    std::vector<std::uint8_t> levels;
    shaper.BidiLevels(U"ab \u05D0\u05D1 cd", TextDirection::LeftToRight, levels);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0, 0, 0}));
    shaper.BidiLevels(U"\u05D0 ab", TextDirection::RightToLeft, levels);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{1, 1, 2, 2}));
}

inline void CheckMetricsAndOutlines(TextShaper& shaper) {
    const FontMetrics m = shaper.Metrics({"DejaVu Sans", 400, false});
    // DejaVu Sans: ascent 1901 and descent 483 of 2048, underline 90 thick.
    EXPECT_NEAR(m.ascent, -1901.0 / 2048, 0.01);
    EXPECT_NEAR(m.descent, 483.0 / 2048, 0.01);
    EXPECT_NEAR(m.underlineThickness, 90.0 / 2048, 0.005);
    EXPECT_GT(m.underlinePosition, 0);
    EXPECT_LT(m.strikeoutPosition, 0);
    const auto a = ShapeText(shaper, U"A ", "DejaVu Sans");
    ASSERT_EQ(a.size(), 2u);
    const Path* outline = shaper.Outline(a[0].font, a[0].glyph);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(shaper.Outline(a[0].font, a[0].glyph), outline) << "kept, not made again";
    Rect box;
    ASSERT_TRUE(Bounds(*outline, Transform{}, box));
    EXPECT_NEAR(box.y, -0.729, 0.01) << "the cap height, in em units, y downwards";
    EXPECT_EQ(shaper.Outline(a[1].font, a[1].glyph), nullptr) << "a space has no outline";
}

// Every check above, each one traced by name.
inline void CheckShaperContract(TextShaper& shaper, bool switchable = true) {
    {
        SCOPED_TRACE("kerning");
        CheckKerning(shaper, switchable);
    }
    {
        SCOPED_TRACE("ligature");
        CheckLigature(shaper, switchable);
    }
    {
        SCOPED_TRACE("Arabic");
        CheckArabic(shaper);
    }
    {
        SCOPED_TRACE("language");
        CheckLanguage(shaper);
    }
    {
        SCOPED_TRACE("bidi");
        CheckBidi(shaper);
    }
    {
        SCOPED_TRACE("metrics and outlines");
        CheckMetricsAndOutlines(shaper);
    }
}

} // namespace wk::qzic::svg::testing
