/*
 * Sets the fields of a TextStyle from one property name and its value text, or from the parent's
 * style. A sorted table pairs each property name with a handler that reads the value and a copier
 * that serves "inherit"; ApplyTextProperty finds the entry and calls one of the two. Handlers
 * write straight into the caller's style, so the order of calls matters: font-kerning, kerning and
 * text-rendering share the kerning flag, and the last one applied with a value it knows decides.
 */
#include "formats/svg/svg_text_style.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

// Several keywords share one baseline, such as "after-edge", "text-after-edge" and "text-bottom".
// An unknown keyword gives an empty result, which lets the callers keep the value they have.
std::optional<Baseline> ParseBaseline(std::string_view v) {
    static constexpr std::pair<std::string_view, Baseline> names[] = {
        {"after-edge", Baseline::TextAfterEdge}, {"alphabetic", Baseline::Alphabetic},
        {"auto", Baseline::Auto},                {"baseline", Baseline::Alphabetic},
        {"before-edge", Baseline::TextBeforeEdge}, {"central", Baseline::Central},
        {"hanging", Baseline::Hanging},          {"ideographic", Baseline::Ideographic},
        {"mathematical", Baseline::Mathematical}, {"middle", Baseline::Middle},
        {"text-after-edge", Baseline::TextAfterEdge}, {"text-before-edge", Baseline::TextBeforeEdge},
        {"text-bottom", Baseline::TextAfterEdge}, {"text-top", Baseline::TextBeforeEdge},
    };
    for (const auto& [name, b] : names)
        if (v == name) return b;
    return std::nullopt;
}

using Handler = void (*)(TextStyle&, std::string_view);

void Direction(TextStyle& s, std::string_view v) {
    if (v == "rtl") s.rightToLeft = true;
    if (v == "ltr") s.rightToLeft = false;
}
void WritingMode(TextStyle& s, std::string_view v) {
    if (v == "tb" || v == "tb-rl" || v == "vertical-rl" || v == "vertical-lr") s.vertical = true;
    if (v == "lr" || v == "lr-tb" || v == "rl" || v == "rl-tb" || v == "horizontal-tb") s.vertical = false;
}
// The two flags are written together so that they are not both true; both false stands for
// "mixed".
void TextOrientation(TextStyle& s, std::string_view v) {
    if (v == "mixed") s.upright = s.sideways = false;
    if (v == "upright") s.upright = true, s.sideways = false;
    if (v == "sideways" || v == "sideways-right") s.upright = false, s.sideways = true;
}
void GlyphOrientationVertical(TextStyle& s, std::string_view v) {
    if (v == "auto") {
        s.upright = s.sideways = false;
        return;
    }
    // ReadNumber moves the view it is given past the number, so what stays in the copy is the unit
    // to check.
    std::string_view rest = v;
    const std::optional<double> n = ReadNumber(rest);
    if (!n) return;
    if (rest == "deg" || rest.empty()) {
        // The angle is rounded to the nearest quarter turn: 0 and 180 give an even count and
        // upright glyphs, 90 and -90 an odd count and sideways ones. 50 rounds to one quarter and
        // is sideways too.
        const long q = std::lround(*n / 90);
        s.upright = q % 2 == 0;
        s.sideways = !s.upright;
    }
}
void FontKerning(TextStyle& s, std::string_view v) {
    if (v == "none") s.kerning = false;
    if (v == "auto" || v == "normal") s.kerning = true;
}
// SVG 1.1's kerning: auto, or a length that replaces the font's; 0 turns the font's off.
void Kerning(TextStyle& s, std::string_view v) {
    if (v == "auto") {
        s.kerning = true;
        return;
    }
    // Only whether the length is zero counts, so "0" turns kerning off and "2px" turns it on; the
    // amount itself is not kept.
    if (const std::optional<Length> l = ParseLength(v)) s.kerning = l->value != 0;
}
void TextRendering(TextStyle& s, std::string_view v) {
    if (v == "optimizeSpeed") s.kerning = s.ligatures = false;
    if (v == "auto" || v == "optimizeLegibility" || v == "geometricPrecision") s.kerning = s.ligatures = true;
}
void DominantBaseline(TextStyle& s, std::string_view v) {
    // These three keywords have no baseline of their own here and fall back to Auto.
    if (v == "use-script" || v == "no-change" || v == "reset-size") s.dominantBaseline = Baseline::Auto;
    else if (const auto b = ParseBaseline(v)) s.dominantBaseline = *b;
}
void AlignmentBaseline(TextStyle& s, std::string_view v) {
    if (const auto b = ParseBaseline(v)) s.alignmentBaseline = *b;
}
void Shift(TextStyle& s, std::string_view v) {
    if (v == "baseline") s.baselineShift = {};
    else if (v == "sub") s.baselineShift = {BaselineShift::Kind::Sub, {}};
    else if (v == "super") s.baselineShift = {BaselineShift::Kind::Super, {}};
    else if (const auto l = ParseLength(v)) s.baselineShift = {BaselineShift::Kind::Length, *l};
}
void FontStretch(TextStyle& s, std::string_view v) {
    static constexpr std::pair<std::string_view, int> names[] = {
        {"ultra-condensed", 50},  {"extra-condensed", 62}, {"condensed", 75},      {"semi-condensed", 87},
        {"normal", 100},          {"semi-expanded", 112},  {"expanded", 125},      {"extra-expanded", 150},
        {"ultra-expanded", 200}};
    for (const auto& [name, percent] : names)
        if (v == name) s.fontStretch = percent;
    // The relative keywords step 25 points from the width the style already holds and stop at the
    // ends of the range: 100 becomes 75, while 62 becomes 50, not 37.
    if (v == "narrower") s.fontStretch = std::max(50, s.fontStretch - 25);
    if (v == "wider") s.fontStretch = std::min(200, s.fontStretch + 25);
    std::string_view rest = v;
    // The percent sign must be all that is left after the number. Fractions are cut off, so
    // "87.5%" is stored as 87.
    if (const std::optional<double> n = ReadNumber(rest); n && rest == "%" && *n >= 50 && *n <= 200)
        s.fontStretch = static_cast<int>(*n);
}
void UnicodeBidi(TextStyle& s, std::string_view v) { s.bidiOverride = v == "bidi-override" || v == "isolate-override"; }

// One table row: apply reads a value's text, inherit takes the field or fields this property
// writes from the parent.
struct Property {
    std::string_view name;
    Handler apply;
    void (*inherit)(TextStyle&, const TextStyle&);
};

// The member is a template argument, so each use is a plain function that fits the inherit
// pointer.
template <auto Member>
void Copy(TextStyle& s, const TextStyle& parent) {
    s.*Member = parent.*Member;
}
// One orientation property sets both flags, so inheriting must copy both; copying one could leave
// a pair that no value produces.
void CopyOrientation(TextStyle& s, const TextStyle& parent) {
    s.upright = parent.upright;
    s.sideways = parent.sideways;
}
void CopyShaping(TextStyle& s, const TextStyle& parent) {
    s.kerning = parent.kerning;
    s.ligatures = parent.ligatures;
}

// Sorted by name, so that a lookup is a binary search.
constexpr Property properties[] = {
    {"alignment-baseline", AlignmentBaseline, Copy<&TextStyle::alignmentBaseline>},
    {"baseline-shift", Shift, Copy<&TextStyle::baselineShift>},
    {"direction", Direction, Copy<&TextStyle::rightToLeft>},
    {"dominant-baseline", DominantBaseline, Copy<&TextStyle::dominantBaseline>},
    {"font-kerning", FontKerning, Copy<&TextStyle::kerning>},
    {"font-stretch", FontStretch, Copy<&TextStyle::fontStretch>},
    {"glyph-orientation-vertical", GlyphOrientationVertical, CopyOrientation},
    {"kerning", Kerning, Copy<&TextStyle::kerning>},
    {"text-orientation", TextOrientation, CopyOrientation},
    {"text-rendering", TextRendering, CopyShaping},
    {"unicode-bidi", UnicodeBidi, Copy<&TextStyle::bidiOverride>},
    {"writing-mode", WritingMode, Copy<&TextStyle::vertical>},
};

constexpr bool Sorted() {
    // The test is strict, so a name entered twice fails the build as well as one out of order.
    for (std::size_t i = 1; i < std::size(properties); ++i)
        if (!(properties[i - 1].name < properties[i].name)) return false;
    return true;
}
static_assert(Sorted(), "the text property table must stay sorted by name");

} // namespace

// The result tells whether the name is known, not whether the value was accepted: a known name
// with a bad value still returns true.
bool ApplyTextProperty(TextStyle& s, const TextStyle& parent, std::string_view name, std::string_view value) {
    const auto it = std::lower_bound(std::begin(properties), std::end(properties), name,
                                     [](const Property& p, std::string_view n) { return p.name < n; });
    // The search yields the first entry not below the name, which may be another property:
    // "font-size" lands on "font-stretch". Hence the second comparison.
    if (it == std::end(properties) || it->name != name) return false;
    // Handled before the handlers, so none of them needs to know this keyword.
    if (value == "inherit") it->inherit(s, parent);
    else it->apply(s, value);
    return true;
}

} // namespace wk::qzic::svg
