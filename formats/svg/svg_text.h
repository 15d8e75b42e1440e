#pragma once
// Text layout (SVG 1.1 section 10): the characters of a text element and its tspans placed by
// the x, y, dx, dy and rotate lists and the font's advances, anchored per text chunk, turned into glyph
// outlines by the platform's glyph source.
#include <vector>

#include "formats/svg/svg_render.h"
#include "formats/svg/svg_style.h"

namespace wk::qzic::svg {

struct TextRun {
    Style style;
    Path path; // in the text element's user space
};

struct TextLayout {
    Path path; // all runs together
    std::vector<TextRun> runs;
};

TextLayout LayoutText(const SvgDocument& doc, std::uint32_t text, const Style& style, double viewportWidth,
                      double viewportHeight, GlyphSource* glyphs);

} // namespace wk::qzic::svg
