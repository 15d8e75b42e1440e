#pragma once
// Text layout (SVG 1.1 section 10, with CSS Writing Modes 3 for vertical text): the characters of
// a text element, its tspans, trefs and textPaths split into text chunks at each absolute
// position; each chunk ordered by its bidi levels and shaped run by run by the platform's
// shaper; the shaped glyphs placed by the x, y, dx, dy and rotate lists, letter- and
// word-spacing, textLength, baselines and text-anchor, straight or along a path; decorations
// drawn in the paint of the element that names them.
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
    // In drawing order: underlines and overlines, the glyphs, lines through.
    std::vector<TextRun> runs;
};

TextLayout LayoutText(const SvgDocument& doc, std::uint32_t text, const Style& style, double viewportWidth,
                      double viewportHeight, TextShaper* shaper);

} // namespace wk::qzic::svg
