/*
 * Parses the text of SVG attributes into numbers, lengths, colours, paints, transforms, paths and
 * view boxes, and turns lengths and view boxes into user-space values. Most parsers work on a
 * string_view that they shorten from the front: ReadNumber takes a number off, ReadUnit a unit,
 * SkipSeparators the gap before the next item, and the caller goes on with the rest. Single values
 * are rejected when unexpected text is left over, while number lists, length lists and path data
 * keep what was read before the first error. No state is kept between calls.
 */
#include "formats/svg/svg_values.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Shortens the caller's own view; the characters it points to are not touched.
void SkipSpace(std::string_view& t) noexcept {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
}

std::string_view Trim(std::string_view s) noexcept {
    SkipSpace(s);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only the ASCII letters, whose cases lie 32 apart, so the result does not depend on the
// locale.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

} // namespace

std::string_view TrimSpace(std::string_view s) noexcept { return Trim(s); }

// The result is in degrees whatever the unit: "0.5turn" gives 180 and "100grad" gives 90. A bare
// number is taken as degrees, and space between number and unit is allowed.
std::optional<double> ParseAngle(std::string_view text) {
    text = Trim(text);
    const std::optional<double> n = ReadNumber(text);
    if (!n) return std::nullopt;
    text = Trim(text);
    if (text.empty() || text == "deg") return *n;
    if (text == "rad") return *n * 180 / 3.14159265358979323846;
    if (text == "grad") return *n * 0.9;
    if (text == "turn") return *n * 360;
    return std::nullopt;
}

// Takes at most one comma with the space around it. In a list such as "1,,2" the second comma
// stays and ends the list, since no number starts with it.
void SkipSeparators(std::string_view& t) {
    SkipSpace(t);
    if (!t.empty() && t.front() == ',') {
        t.remove_prefix(1);
        SkipSpace(t);
    }
}

// Takes the longest number off the front of the text and leaves the rest for the caller, so
// "1.5.5" reads as 1.5 and then .5. Leading space is not skipped. When no number is found the text
// is left as it was.
std::optional<double> ReadNumber(std::string_view& text) {
    std::size_t i = 0;
    const std::string_view t = text;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    bool digits = i > intStart;
    if (i < t.size() && t[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        // A point needs a digit on at least one side: ".5" and "5." are numbers, "." is not.
        if (i == fracStart && !digits) return std::nullopt;
        digits |= i > fracStart;
    }
    if (!digits) return std::nullopt;
    // An exponent only when digits follow: "1em" is one with a unit.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // A second index looks ahead, and i moves only once a digit is seen; otherwise the "e"
        // stays in the text for ReadUnit.
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && IsDigit(t[j])) {
            while (j < t.size() && IsDigit(t[j])) ++j;
            i = j;
        }
    }
    // Parse digit by digit into a double: locale-independent and no allocation.
    double mantissa = 0;
    // The digits are gathered as one whole number and the power of ten is counted apart. For
    // "-1.25e1" the mantissa is 125 and the scale -2 + 1 = -1, which gives 12.5 and, with the
    // sign, -12.5.
    int scale = 0;
    // At least one digit was found above, so t[0] exists.
    std::size_t k = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    for (; k < i && IsDigit(t[k]); ++k) mantissa = mantissa * 10 + (t[k] - '0');
    if (k < i && t[k] == '.')
        for (++k; k < i && IsDigit(t[k]); ++k) {
            mantissa = mantissa * 10 + (t[k] - '0');
            --scale;
        }
    if (k < i && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        bool negative = false;
        // The scan above has checked that a digit follows the optional sign, so these reads stay
        // inside the text.
        if (t[k] == '+' || t[k] == '-') negative = t[k++] == '-';
        int exponent = 0;
        // The cap keeps the int from overflowing on a long exponent; 100000 is already far beyond
        // the range of a double.
        for (; k < i; ++k) exponent = std::min(exponent * 10 + (t[k] - '0'), 100000);
        scale += negative ? -exponent : exponent;
    }
    double value = scale == 0 ? mantissa : mantissa * std::pow(10.0, scale);
    if (t[0] == '-') value = -value;
    // The text moves on before the range check, so a number too large for a double gives an empty
    // result but is still consumed.
    text.remove_prefix(i);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

// Returns Unit::None and leaves the text alone when no unit matches, so the result holds a value
// on every path and callers may dereference it unchecked. No name in the table is a prefix of
// another, so their order does not matter.
std::optional<Unit> ReadUnit(std::string_view& t) {
    static constexpr std::pair<std::string_view, Unit> units[] = {
        {"px", Unit::Px}, {"%", Unit::Percent}, {"em", Unit::Em}, {"ex", Unit::Ex}, {"in", Unit::In},
        {"cm", Unit::Cm}, {"mm", Unit::Mm},     {"pt", Unit::Pt}, {"pc", Unit::Pc}};
    for (const auto& [name, unit] : units)
        if (t.size() >= name.size() && EqualsNoCase(t.substr(0, name.size()), name)) {
            t.remove_prefix(name.size());
            return unit;
        }
    return Unit::None;
}

} // namespace

// The whole text must be one length. The unit has to follow the number directly: "12pt" parses,
// while "12 pt" leaves "pt" over and is rejected.
std::optional<Length> ParseLength(std::string_view text) {
    text = Trim(text);
    const std::optional<double> number = ReadNumber(text);
    if (!number) return std::nullopt;
    Length length{*number, *ReadUnit(text)};
    if (!Trim(text).empty()) return std::nullopt;
    return length;
}

// Absolute units are based on 96 user units to the inch, so 72pt, 6pc and 2.54cm all come to 96.
// An ex is taken as half the font size. The caller picks the base for percentages, as it depends
// on the attribute.
double ToUserUnits(const Length& l, double percentBase, double fontSize) noexcept {
    switch (l.unit) {
    case Unit::Percent: return l.value * percentBase / 100;
    case Unit::Em: return l.value * fontSize;
    case Unit::Ex: return l.value * fontSize / 2;
    case Unit::In: return l.value * 96;
    case Unit::Cm: return l.value * 96 / 2.54;
    case Unit::Mm: return l.value * 96 / 25.4;
    case Unit::Pt: return l.value * 4 / 3;
    case Unit::Pc: return l.value * 16;
    // Pixels and bare numbers are user units already.
    default: return l.value;
    }
}

// Stops at the first item that does not start with a number and keeps those before it: "10 20px x
// 30" gives two lengths.
std::vector<Length> ParseLengthList(std::string_view text) {
    std::vector<Length> out;
    SkipSpace(text);
    while (!text.empty()) {
        const std::optional<double> number = ReadNumber(text);
        if (!number) break;
        out.push_back({*number, *ReadUnit(text)});
        SkipSeparators(text);
    }
    return out;
}

// Works like ParseLengthList but knows no units, so a unit ends the list: "1 2px 3" gives 1 and 2.
std::vector<double> ParseNumberList(std::string_view text) {
    std::vector<double> out;
    SkipSpace(text);
    while (!text.empty()) {
        const std::optional<double> number = ReadNumber(text);
        if (!number) break;
        out.push_back(*number);
        SkipSeparators(text);
    }
    return out;
}

namespace {

// The colour is packed as 0xRRGGBB; ParseColor takes it apart by shifting.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// SVG 1.1 section 4.4, the recognised colour keyword names.
constexpr NamedColor namedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6},
    {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500},
    {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The -1 for other characters is what ParseColor tests before it computes with the digits.
int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamped before the cast, because a double outside the range of the target type has no defined
// conversion: 300 becomes 255 and -20 becomes 0.
std::uint8_t Channel(double v) noexcept {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// The arguments of a functional colour: numbers, each possibly a percentage.
bool FunctionArguments(std::string_view inner, double (&values)[4], bool (&percent)[4], int& count) {
    count = 0;
    SkipSpace(inner);
    // Stops after four values, the size of the arrays. A fifth one stays in the text and makes the
    // final test fail.
    while (!inner.empty() && count < 4) {
        const std::optional<double> n = ReadNumber(inner);
        if (!n) return false;
        values[count] = *n;
        percent[count] = !inner.empty() && inner.front() == '%';
        if (percent[count]) inner.remove_prefix(1);
        ++count;
        SkipSpace(inner);
        // The slash is accepted as well as the comma, for forms such as "rgb(0 0 0 / 50%)".
        if (!inner.empty() && (inner.front() == ',' || inner.front() == '/')) inner.remove_prefix(1);
        SkipSpace(inner);
    }
    // Three values are a colour without alpha; the caller has set the fourth to a default.
    return inner.empty() && count >= 3;
}

// One channel as a function of hue, with t in turns: it climbs from p to q in the first sixth,
// stays at q up to one half, falls back to p at two thirds and stays there. The caller's t is at
// most a third outside 0 to 1, so one step brings it back into range.
double HueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

// The form is chosen by its signs: a leading "#" means hex digits, a parenthesis a function,
// anything else a keyword.
std::optional<Color> ParseColor(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
        const std::string_view hex = text.substr(1);
        // All characters are checked first, so the arithmetic below does not meet the -1 of
        // HexDigit.
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        if (hex.size() == 3 || hex.size() == 4) {
            // In the short form each digit stands for itself doubled, which is a multiplication by
            // 17: "8" becomes 0x88, or 136, and "f" becomes 255.
            Color c{static_cast<std::uint8_t>(HexDigit(hex[0]) * 17), static_cast<std::uint8_t>(HexDigit(hex[1]) * 17),
                    static_cast<std::uint8_t>(HexDigit(hex[2]) * 17), 255};
            if (hex.size() == 4) c.a = static_cast<std::uint8_t>(HexDigit(hex[3]) * 17);
            return c;
        }
        if (hex.size() == 6 || hex.size() == 8) {
            // Joins the two digits starting at i, so "ff8000" gives 255, 128 and 0.
            auto byte = [&](std::size_t i) {
                return static_cast<std::uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
            };
            Color c{byte(0), byte(2), byte(4), 255};
            if (hex.size() == 8) c.a = byte(6);
            return c;
        }
        return std::nullopt;
    }
    const std::size_t paren = text.find('(');
    if (paren != std::string_view::npos) {
        // With the closing parenthesis known to be last, the length taken for the arguments below
        // cannot underflow, even for "rgb()".
        if (text.back() != ')') return std::nullopt;
        const std::string_view name = Trim(text.substr(0, paren));
        double v[4] = {0, 0, 0, 1};
        bool pct[4] = {};
        int count = 0;
        if (!FunctionArguments(text.substr(paren + 1, text.size() - paren - 2), v, pct, count)) return std::nullopt;
        // Alpha is a fraction or a percentage: both 0.5 and 50% give 127.5, which Channel rounds
        // to 128.
        const double alpha = count == 4 ? (pct[3] ? v[3] / 100 : v[3]) : 1;
        Color c;
        c.a = Channel(std::clamp(alpha, 0.0, 1.0) * 255);
        if (EqualsNoCase(name, "rgb") || EqualsNoCase(name, "rgba")) {
            c.r = Channel(pct[0] ? v[0] * 255 / 100 : v[0]);
            c.g = Channel(pct[1] ? v[1] * 255 / 100 : v[1]);
            c.b = Channel(pct[2] ? v[2] * 255 / 100 : v[2]);
            return c;
        }
        if (EqualsNoCase(name, "hsl") || EqualsNoCase(name, "hsla")) {
            // The remainder keeps the sign of the hue, so 360 is added and the remainder taken
            // again: -120 becomes 240, and h ends up between 0 and 1.
            const double h = std::fmod(std::fmod(v[0], 360) + 360, 360) / 360;
            // Both are read as percentages, with or without the sign.
            const double s = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
            // For hsl(120, 100%, 50%), q is 1 and p is 0. Green is taken at h = 1/3, where the
            // curve is at q, red and blue a third of a turn to either side, where it is at p: the
            // result is 0, 255, 0.
            const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
            c.r = Channel(HueToRgb(p, q, h + 1.0 / 3) * 255);
            c.g = Channel(HueToRgb(p, q, h) * 255);
            c.b = Channel(HueToRgb(p, q, h - 1.0 / 3) * 255);
            return c;
        }
        return std::nullopt;
    }
    if (EqualsNoCase(text, "transparent")) return Color{0, 0, 0, 0};
    // The casts keep the low eight bits, so the shifted values need no mask.
    for (const NamedColor& named : namedColors)
        if (EqualsNoCase(text, named.name))
            return Color{static_cast<std::uint8_t>(named.rgb >> 16), static_cast<std::uint8_t>(named.rgb >> 8),
                         static_cast<std::uint8_t>(named.rgb), 255};
    return std::nullopt;
}

// Returns the id without its "#", or an empty string when there is none to return. With bare set,
// the text is the reference itself, as in "#a"; otherwise it must be wrapped in url().
std::string UrlFragment(std::string_view text, bool bare) {
    text = Trim(text);
    if (!bare) {
        if (text.size() < 5 || !EqualsNoCase(text.substr(0, 4), "url(")) return {};
        const std::size_t close = text.find(')');
        if (close == std::string_view::npos) return {};
        text = Trim(text.substr(4, close - 4));
        // Drops the quotes, so that url("#a") and url(#a) give the same id.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'')) text = text.substr(1, text.size() - 2);
    }
    // Only references that begin with the fragment are taken; "other.svg#a" gives an empty string.
    if (text.empty() || text.front() != '#') return {};
    return std::string(text.substr(1));
}

// Keywords are tried first, then url(), then a colour. The keywords must match in case, unlike url
// and the colour names. An empty result means that the text is no paint, which differs from the
// paint returned for "none".
std::optional<Paint> ParsePaint(std::string_view text) {
    text = Trim(text);
    Paint paint;
    if (text == "none") return paint;
    if (text == "currentColor") {
        paint.kind = Paint::Kind::CurrentColor;
        return paint;
    }
    if (text == "context-fill" || text == "context-stroke") {
        paint.kind = text == "context-fill" ? Paint::Kind::ContextFill : Paint::Kind::ContextStroke;
        return paint;
    }
    if (text.size() > 4 && EqualsNoCase(text.substr(0, 4), "url(")) {
        const std::size_t close = text.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        paint.kind = Paint::Kind::Url;
        // Only the part up to the parenthesis is passed on; what follows is the fallback, such as
        // "red" in "url(#g) red".
        paint.url = UrlFragment(text.substr(0, close + 1));
        const std::string_view fallback = Trim(text.substr(close + 1));
        if (!fallback.empty()) {
            paint.hasFallback = true;
            if (fallback == "none") {
                paint.fallbackKind = Paint::Kind::None;
            } else if (fallback == "currentColor") {
                paint.fallbackKind = Paint::Kind::CurrentColor;
            } else if (const std::optional<Color> c = ParseColor(fallback)) {
                paint.fallbackKind = Paint::Kind::Color;
                paint.fallbackColor = *c;
            } else {
                // A fallback that does not parse is dropped, while the reference before it stays
                // in use.
                paint.hasFallback = false;
            }
        }
        return paint;
    }
    // A colour may be followed by an ICC colour specification, which is not used.
    const std::size_t icc = text.find("icc-color(");
    // This must come before ParseColor, which would take the parenthesis of the ICC part for a
    // functional colour and reject the text.
    if (icc != std::string_view::npos) text = Trim(text.substr(0, icc));
    if (const std::optional<Color> c = ParseColor(text)) {
        paint.kind = Paint::Kind::Color;
        paint.color = *c;
        return paint;
    }
    return std::nullopt;
}

// Reads a list of functions and multiplies them into one transform. An unknown name, a wrong
// number of arguments or a missing parenthesis rejects the whole list; empty text gives the
// default transform.
std::optional<Transform> ParseTransform(std::string_view text) {
    Transform result;
    SkipSpace(text);
    while (!text.empty()) {
        std::size_t nameEnd = 0;
        while (nameEnd < text.size() && ((text[nameEnd] >= 'a' && text[nameEnd] <= 'z') || (text[nameEnd] >= 'A' && text[nameEnd] <= 'Z')))
            ++nameEnd;
        const std::string_view name = text.substr(0, nameEnd);
        text.remove_prefix(nameEnd);
        SkipSpace(text);
        if (text.empty() || text.front() != '(') return std::nullopt;
        text.remove_prefix(1);
        double v[6];
        int n = 0;
        SkipSpace(text);
        while (!text.empty() && text.front() != ')') {
            // Tested before the store, since v has room for six numbers, the most that a function
            // takes.
            if (n == 6) return std::nullopt;
            const std::optional<double> number = ReadNumber(text);
            if (!number) return std::nullopt;
            v[n++] = *number;
            SkipSeparators(text);
        }
        if (text.empty()) return std::nullopt;
        text.remove_prefix(1);
        Transform t;
        if (name == "matrix" && n == 6) {
            t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t = Transform::Translate(v[0], n == 2 ? v[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            // A single factor applies to both axes, whereas a single translate offset moves along
            // x only.
            t = Transform::Scaling(v[0], n == 2 ? v[1] : v[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            t = Transform::Rotate(v[0]);
            // Rotation about a point: read from the right, the point is moved to the origin, the
            // rotation applied and the point moved back.
            if (n == 3) t = Transform::Translate(v[1], v[2]) * t * Transform::Translate(-v[1], -v[2]);
        } else if (name == "skewX" && n == 1) {
            t = {1, 0, std::tan(v[0] * 3.14159265358979323846 / 180), 1, 0, 0};
        } else if (name == "skewY" && n == 1) {
            t = {1, std::tan(v[0] * 3.14159265358979323846 / 180), 0, 1, 0, 0};
        } else {
            return std::nullopt;
        }
        // Each function is multiplied on the right, so the last one in the list acts on the
        // coordinates first: "translate(10) scale(2)" takes x = 1 to 12.
        result = result * t;
        SkipSeparators(text);
    }
    return result;
}

// Reads commands until the text ends or something does not parse, and returns the path built so
// far. A segment is added only once all its numbers are read, so a broken one is left out whole.
Path ParsePathData(std::string_view text) {
    Path path;
    // All three are absolute positions: the pen, the start of the subpath for a close, and the
    // last curve's control point, which S and T reflect.
    Point current{}, start{}, lastControl{};
    char previous = 0;
    // Kept from one round to the next, so numbers without a letter repeat the last command: "L 1 1
    // 2 2" draws two lines.
    char command = 0;
    SkipSpace(text);
    auto number = [&](double& out) {
        SkipSeparators(text);
        const std::optional<double> n = ReadNumber(text);
        if (!n) return false;
        out = *n;
        return true;
    };
    // Takes exactly one character, because arc flags may be written without a gap: in "0110,5" the
    // flags are 0 and 1, and the point is 10,5. ReadNumber would take 0110 as one number.
    auto flag = [&](bool& out) {
        SkipSeparators(text);
        if (text.empty() || (text.front() != '0' && text.front() != '1')) return false;
        out = text.front() == '1';
        text.remove_prefix(1);
        return true;
    };
    while (true) {
        SkipSeparators(text);
        if (text.empty()) break;
        const char c = text.front();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            command = c;
            text.remove_prefix(1);
        } else if (command == 0 || command == 'z' || command == 'Z') {
            // A close takes no numbers. If it could be repeated like the others, a digit after it
            // would not be consumed and the loop would not end.
            break; // numbers without a command
        }
        // In ASCII the capitals come before the small letters, so this test finds the relative
        // commands.
        const bool relative = command >= 'a';
        const Point base = relative ? current : Point{};
        const char upper = static_cast<char>(relative ? command - 32 : command);
        if (path.Empty() && upper != 'M') break; // path data starts with a move
        // A break inside the switch leaves only the switch, so ok carries the failure to the test
        // below it that ends the loop.
        bool ok = true;
        switch (upper) {
        case 'M': {
            Point p;
            ok = number(p.x) && number(p.y);
            if (!ok) break;
            // The pen starts at 0,0, so a relative first move acts like an absolute one: "m 10 10
            // 5 5" moves to 10,10 and then draws a line to 15,15.
            current = start = p + base;
            path.MoveTo(current);
            command = relative ? 'l' : 'L'; // further pairs are lines
            break;
        }
        case 'L': {
            Point p;
            ok = number(p.x) && number(p.y);
            if (!ok) break;
            current = p + base;
            path.LineTo(current);
            break;
        }
        case 'H': {
            double x;
            ok = number(x);
            if (!ok) break;
            // Only x changes; the pen's y is kept, also for the absolute form.
            current.x = x + base.x;
            path.LineTo(current);
            break;
        }
        case 'V': {
            double y;
            ok = number(y);
            if (!ok) break;
            current.y = y + base.y;
            path.LineTo(current);
            break;
        }
        case 'C': {
            Point c1, c2, p;
            ok = number(c1.x) && number(c1.y) && number(c2.x) && number(c2.y) && number(p.x) && number(p.y);
            if (!ok) break;
            path.CubicTo(c1 + base, c2 + base, p + base);
            lastControl = c2 + base;
            current = p + base;
            break;
        }
        case 'S': {
            Point c2, p;
            ok = number(c2.x) && number(c2.y) && number(p.x) && number(p.y);
            if (!ok) break;
            const bool smooth = previous == 'C' || previous == 'S';
            // The control point mirrored through the pen continues the last curve smoothly: with
            // the pen at 10,10 and the control at 8,6 it is 12,14. After any command other than C
            // or S the control point is the pen itself.
            const Point c1 = smooth ? current * 2 - lastControl : current;
            path.CubicTo(c1, c2 + base, p + base);
            lastControl = c2 + base;
            current = p + base;
            break;
        }
        case 'Q': {
            Point c, p;
            ok = number(c.x) && number(c.y) && number(p.x) && number(p.y);
            if (!ok) break;
            path.QuadTo(current, c + base, p + base);
            lastControl = c + base;
            current = p + base;
            break;
        }
        case 'T': {
            Point p;
            ok = number(p.x) && number(p.y);
            if (!ok) break;
            const bool smooth = previous == 'Q' || previous == 'T';
            const Point c = smooth ? current * 2 - lastControl : current;
            path.QuadTo(current, c, p + base);
            // The computed control point is stored, so that a run of T commands keeps reflecting
            // from one to the next.
            lastControl = c;
            current = p + base;
            break;
        }
        case 'A': {
            double rx, ry, rotation;
            bool large, sweep;
            Point p;
            // The && operators fix the reading order from left to right and stop at the first
            // value that is missing.
            ok = number(rx) && number(ry) && number(rotation) && flag(large) && flag(sweep) && number(p.x) && number(p.y);
            if (!ok) break;
            AppendArc(path, current, rx, ry, rotation, large, sweep, p + base);
            current = p + base;
            break;
        }
        case 'Z':
            path.Close();
            // The pen returns to the start of the subpath, and a relative command after the close
            // counts from there.
            current = start;
            break;
        default:
            ok = false;
        }
        if (!ok) break;
        // Stored as a capital, so S and T recognise the relative curves as well.
        previous = upper;
        // A close is followed by a new subpath at the same start unless a move comes.
    }
    return path;
}

// Text that does not match leaves the alignment at its defaults. A leading "defer" is skipped and
// has no effect on the result.
AspectRatio ParseAspectRatio(std::string_view text) {
    AspectRatio ratio;
    text = Trim(text);
    if (text.substr(0, 5) == "defer") text = Trim(text.substr(5));
    const std::size_t space = text.find_first_of(" \t\n\r");
    const std::string_view align = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : Trim(text.substr(space));
    if (align == "none") {
        ratio.x = ratio.y = AspectRatio::Align::None;
    } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
        auto part = [](std::string_view p) {
            return p == "Min" ? AspectRatio::Align::Min : p == "Max" ? AspectRatio::Align::Max : AspectRatio::Align::Mid;
        };
        // The form is "x", three letters, "Y", three letters: "xMinYMax" gives Min at offset 1 and
        // Max at offset 5.
        ratio.x = part(align.substr(1, 3));
        ratio.y = part(align.substr(5, 3));
    }
    ratio.slice = rest == "slice";
    return ratio;
}

// Maps the view box onto an area of the given size. A box of 100 by 50 in 200 by 200 has factors 2
// and 4: fitting takes 2 and, centred, moves the content down by 50; slice takes 4 and moves it
// left by 100, so that both sides overflow equally.
Transform ViewBoxTransform(const Rect& vb, const AspectRatio& ratio, double width, double height) {
    // Guards the divisions below; an empty view box gives the default transform.
    if (vb.w <= 0 || vb.h <= 0) return {};
    double sx = width / vb.w, sy = height / vb.h;
    // Testing x is enough for a parsed ratio, since ParseAspectRatio sets None on both axes
    // together. Each axis then gets its own factor and the box fills the area.
    if (ratio.x == AspectRatio::Align::None) return Transform::Scaling(sx, sy) * Transform::Translate(-vb.x, -vb.y);
    const double s = ratio.slice ? std::max(sx, sy) : std::min(sx, sy);
    // The room is negative when the content overflows in slice mode, and the same formula then
    // shifts it the other way.
    auto offset = [](AspectRatio::Align a, double room) {
        return a == AspectRatio::Align::Min ? 0.0 : a == AspectRatio::Align::Mid ? room / 2 : room;
    };
    const double tx = offset(ratio.x, width - vb.w * s), ty = offset(ratio.y, height - vb.h * s);
    // From the right: the corner of the box goes to the origin, then comes the scale, then the
    // alignment offset in units of the target area.
    return Transform::Translate(tx, ty) * Transform::Scaling(s, s) * Transform::Translate(-vb.x, -vb.y);
}

// Needs four numbers with a positive width and height, so a parsed box passes the guard in
// ViewBoxTransform.
std::optional<Rect> ParseViewBox(std::string_view text) {
    const std::vector<double> v = ParseNumberList(text);
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

} // namespace wk::qzic::svg
