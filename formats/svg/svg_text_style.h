#pragma once
// The text properties of SVG 1.1 section 10 and CSS Writing Modes 3 that text layout uses, kept
// apart from the painting properties: direction and bidi, writing mode and glyph orientation,
// kerning and ligatures, baselines. text-decoration is read by layout itself, since its paint is
// that of the element that names it.
#include <string_view>

#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {

enum class Baseline : unsigned char {
    Auto, Alphabetic, Middle, Central, Hanging, Mathematical, TextBeforeEdge, TextAfterEdge, Ideographic
};

struct BaselineShift {
    enum class Kind : unsigned char { Baseline, Sub, Super, Length } kind = Kind::Baseline;
    Length length; // for Length: a percentage of the font size
};

struct TextStyle {
    // Inherited.
    bool rightToLeft = false;
    bool vertical = false;          // writing-mode tb, tb-rl, vertical-rl, vertical-lr
    bool upright = false;           // text-orientation: upright, or glyph-orientation-vertical 0
    bool sideways = false;          // text-orientation: sideways, or glyph-orientation-vertical 90
    bool kerning = true;            // font-kerning: none, or kerning: 0
    bool ligatures = true;          // off for text-rendering: optimizeSpeed
    Baseline dominantBaseline = Baseline::Auto;
    int fontStretch = 100;          // percent
    // Not inherited.
    Baseline alignmentBaseline = Baseline::Auto;
    BaselineShift baselineShift;
    bool bidiOverride = false;      // unicode-bidi: bidi-override

    void ResetNotInherited() noexcept {
        alignmentBaseline = Baseline::Auto;
        baselineShift = {};
        bidiOverride = false;
    }
};

// Applies one specified text property; false when `name` is none of them. "inherit" takes
// `parent`'s value; a value that does not parse leaves `s` as it is.
bool ApplyTextProperty(TextStyle& s, const TextStyle& parent, std::string_view name, std::string_view value);

} // namespace wk::qzic::svg
