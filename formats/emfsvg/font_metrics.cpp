/*
 * Derives CSS font names and approximate vertical metrics from a LOGFONT-style request without
 * asking a font engine. The face name is folded to lower-case ASCII and searched for known
 * fragments, with the pitch and family bits as a second clue. The generic family found that way
 * selects the ascent and descent and also closes the font-family list. No state is kept between
 * calls, so they can come in any order.
 */
#include "formats/emfsvg/font_metrics.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace wk::qzic::emfsvg {

namespace {

// Each non-ASCII unit becomes '?', which keeps the argument of tolower within the range it
// accepts.
std::string Lower(const std::u16string& face) {
    std::string out;
    for (const char16_t c : face) out += c < 0x80 ? static_cast<char>(std::tolower(c)) : '?';
    return out;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

} // namespace

const char* GenericFamily(const FontRequest& font) {
    const std::string face = Lower(font.face);
    constexpr std::uint8_t Roman = 0x10, Modern = 0x30, FixedPitch = 1;
    // The low two bits of pitchAndFamily hold the pitch, the high four the family. This test comes
    // first, so a fixed-pitch font with the Roman family bits is still monospace.
    if (Contains(face, "courier") || Contains(face, "mono") || Contains(face, "consol") || (font.pitchAndFamily & 3) == FixedPitch ||
        (font.pitchAndFamily & 0xF0) == Modern)
        return "monospace";
    // "MS Sans Serif" contains "serif" too, hence the check for "sans"; the family bits can still
    // make such a face serif.
    if (Contains(face, "times") || (Contains(face, "serif") && !Contains(face, "sans")) || Contains(face, "georgia") ||
        Contains(face, "garamond") || Contains(face, "cambria") || (font.pitchAndFamily & 0xF0) == Roman)
        return "serif";
    return "sans-serif";
}

std::string FontFamilyList(const FontRequest& font) {
    std::string out;
    for (const char16_t c : font.face) {
        if (c < 0x20 || c == '\'' || c == '"' || c == '&' || c == '<' || c == '>') continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte UTF-8: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            // Three bytes, as U+3042 becomes E3 81 82. Surrogates match no branch, so characters
            // beyond U+FFFF drop out of the name.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Names of letters and spaces go unquoted, as CSS allows: some renderers (resvg) give up on
    // a list at the first quoted name they cannot find.
    bool plain = !out.empty();
    for (const char c : out) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ');
    if (!out.empty()) out = plain ? out + ", " : "'" + out + "', ";
    const std::string face = Lower(font.face);
    static constexpr std::pair<std::string_view, std::string_view> Compatible[] = {
        {"arial", "Liberation Sans"}, {"helvetica", "Liberation Sans"}, {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"}, {"segoe ui", "Liberation Sans"}, {"tahoma", "Liberation Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"}, {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"}, {"arial narrow", "Liberation Sans Narrow"}};
    // The whole name has to match, so "arial narrow" is not caught by "arial". Arial yields
    // "Arial, Liberation Sans, sans-serif".
    for (const auto& [windows, free] : Compatible)
        if (face == windows) {
            out += free;
            out += ", ";
            break;
        }
    return out + GenericFamily(font);
}

FontMetricsResult ApproximateFontMetrics::Measure(const FontRequest& font) const {
    // As a string_view the comparisons below look at the text, not at the pointer.
    const std::string_view generic = GenericFamily(font);
    if (generic == "monospace") return {0.833, 0.300};
    if (generic == "serif") return {0.891, 0.216};
    return {0.905, 0.212};
}

} // namespace wk::qzic::emfsvg
