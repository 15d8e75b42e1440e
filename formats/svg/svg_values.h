#pragma once
// The value syntax of SVG 1.1 attributes and properties: numbers, lengths, colours, paints,
// transform lists, path data, number lists and preserveAspectRatio.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/svg/geometry.h"

namespace wk::qzic::svg {

// An angle in degrees: a number with deg, rad, grad or turn, or none (degrees).
std::optional<double> ParseAngle(std::string_view text);

// The text without the white space (and form feeds) around it.
std::string_view TrimSpace(std::string_view s) noexcept;

// A number at the start of `text` (SVG number grammar: sign, digits, fraction, exponent);
// `text` moves behind it. Nothing when there is no number.
std::optional<double> ReadNumber(std::string_view& text);
void SkipSeparators(std::string_view& text); // white space and at most one comma

enum class Unit : std::uint8_t { None, Px, Percent, Em, Ex, In, Cm, Mm, Pt, Pc };

struct Length {
    double value = 0;
    Unit unit = Unit::None;
};

std::optional<Length> ParseLength(std::string_view text);
// The length in user units at 96 per inch: percentages of `percentBase`, em and ex of `fontSize`.
double ToUserUnits(const Length& length, double percentBase, double fontSize) noexcept;
std::vector<Length> ParseLengthList(std::string_view text);
std::vector<double> ParseNumberList(std::string_view text);

// Colour as straight RGBA, 8 bits each.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// #rgb, #rrggbb, rgb()/rgba() with numbers or percentages, hsl()/hsla(), the 147 colour
// keywords and transparent. currentColor is the caller's.
std::optional<Color> ParseColor(std::string_view text);

struct Paint {
    // ContextFill and ContextStroke: the paint of the element a marker or use draws for.
    enum class Kind : std::uint8_t { None, Color, CurrentColor, Url, ContextFill, ContextStroke } kind = Kind::None;
    Color color;
    std::string url;              // the fragment id behind '#'
    Kind fallbackKind = Kind::None; // for a url: what stands in when it does not resolve
    Color fallbackColor;
    bool hasFallback = false;
};

std::optional<Paint> ParsePaint(std::string_view text);

// The id of "url(#id)", or of "#id" / an href fragment with `bare`; empty when it is not a local one.
std::string UrlFragment(std::string_view text, bool bare = false);

// A transform list; nothing for a syntax error (the attribute then does not apply).
std::optional<Transform> ParseTransform(std::string_view text);

// Path data up to its first error (what came before it is kept, SVG 1.1 F.2).
Path ParsePathData(std::string_view text);

struct AspectRatio {
    enum class Align : std::uint8_t { None, Min, Mid, Max };
    Align x = Align::Mid, y = Align::Mid;
    bool slice = false;
};

AspectRatio ParseAspectRatio(std::string_view text);

// The transform that maps a viewBox into a viewport of `width` × `height` at the origin.
Transform ViewBoxTransform(const Rect& viewBox, const AspectRatio& ratio, double width, double height);

std::optional<Rect> ParseViewBox(std::string_view text);

} // namespace wk::qzic::svg
