#pragma once
// What text layout asks of the platform: a run of text shaped as a whole (fonts chosen with their
// fallback, kerning, ligatures, contextual forms and mark positioning applied by the font's own
// tables), the embedding levels of the Unicode bidirectional algorithm (UAX #9) for a paragraph,
// glyph outlines by glyph id and the metrics of a request's first font.
//
// Layout never measures characters one at a time: a run goes to the shaper whole, so that the
// font's pair kerning and its joining forms see each character's neighbours.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

struct FontRequest {
    std::string_view families; // the font-family value as written ("DejaVu Sans", sans-serif)
    int weight = 400;          // 100 to 900
    bool italic = false;
    int stretch = 100;         // font-stretch in percent: 75 condensed, 125 expanded
};

enum class TextDirection : std::uint8_t { LeftToRight, RightToLeft };

// An OpenType feature switched on (value 1) or off (value 0) for the whole run.
struct FontFeature {
    char tag[4];
    std::uint32_t value;
};

struct ShapeRequest {
    std::u32string_view text;   // one bidi level: all of it goes in one direction
    FontRequest font;
    double size = 16;           // the em size in user units; everything returned is scaled to it
    TextDirection direction = TextDirection::LeftToRight;
    std::string_view language;  // BCP 47 (xml:lang), empty for none
    bool kerning = true;        // font-kerning: none turns pair kerning off
    bool ligatures = true;      // text-rendering: optimizeSpeed and letter-spacing turn them off
};

// One glyph of a shaped run. Glyphs come in visual order: for a right-to-left run the glyph of
// the run's last character comes first.
struct ShapedGlyph {
    std::uint32_t font = 0;     // the shaper's own number for the face (fallback fonts included)
    std::uint32_t glyph = 0;    // the glyph id in that face; 0 is the face's missing glyph
    std::uint32_t cluster = 0;  // index into the request's text of the cluster's first character
    double advance = 0;         // in user units, along the run's direction (kerning included)
    double offsetX = 0, offsetY = 0; // user units; y downwards
};

// A face's vertical metrics in em units, y downwards from the alphabetic baseline: ascent is
// negative, descent positive. A face without a value gets the conventional one.
struct FontMetrics {
    double ascent = -0.8, descent = 0.2;
    double xHeight = 0.5;
    double underlinePosition = 0.1, underlineThickness = 0.05; // the stroke's centre
    double strikeoutPosition = -0.25, strikeoutThickness = 0.05; // the stroke's centre
    double subscriptOffset = 0.2, superscriptOffset = -0.35;
};

class TextShaper {
public:
    virtual ~TextShaper() = default;
    // Shapes the run; `glyphs` is replaced. Characters that no font has give glyph 0 of the
    // first font, its missing-glyph box, which is drawn as browsers and resvg draw it; so every
    // cluster has a glyph.
    virtual void Shape(const ShapeRequest& request, std::vector<ShapedGlyph>& glyphs) = 0;
    // The glyph's outline in em units (1 em tall, origin on the baseline, y downwards), kept by
    // the shaper as long as it lives, since the same glyphs come again and again; null for
    // glyphs without one (spaces).
    virtual const Path* Outline(std::uint32_t font, std::uint32_t glyph) = 0;
    // The metrics of the face that the request's first available family gives.
    virtual FontMetrics Metrics(const FontRequest& font) = 0;
    // The resolved embedding level of each character of a paragraph whose base direction is
    // `base` (odd levels are right-to-left); `levels` gets text.size() entries.
    virtual void BidiLevels(std::u32string_view text, TextDirection base, std::vector<std::uint8_t>& levels) = 0;
};

// The OpenType language system tag ("SRB ", "ZHT ") for a BCP 47 language (xml:lang), as
// HarfBuzz maps it, for shapers that take the tag itself; empty for a language that the table
// does not know, which shapes as the script's default language system.
std::string_view OpenTypeLanguage(std::string_view bcp47);

// Rule L2 of UAX #9: the visual order of `levels.size()` characters, as logical indices.
std::vector<std::uint32_t> VisualOrder(std::span<const std::uint8_t> levels);

} // namespace wk::qzic::svg
