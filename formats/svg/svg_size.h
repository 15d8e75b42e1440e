#pragma once
// The picture size of an SVG document, from the width, height and viewBox attributes of its svg
// start tag, in user units at 96 per inch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wk::qzic {

struct SvgAttribute {
    std::string_view value;
    std::size_t closingQuote = 0; // position in the tag
};

// Attribute lookups in one start tag. An attribute named `name` is taken where the name starts
// at the position (case-sensitive; while only its first character matches, the next position
// is tried), its value between the first quote after the name and the next quote of the same
// kind. Nothing is required between name and quote, so a name is also found as the tail of a
// longer one (width in stroke-width). Lookups of one name at non-decreasing positions, as a
// scan over the tag makes them, take linear time in all, whatever the tag holds.
class SvgAttributeReader {
public:
    explicit SvgAttributeReader(std::string_view tag) noexcept : tag_(tag) {}
    std::optional<SvgAttribute> Find(std::size_t position, std::string_view name);

private:
    // The first character of a set at or after a position, remembered for the next query.
    class NextOf {
    public:
        NextOf(std::string_view text, const char* set) noexcept : text_(text), set_(set) {}
        std::size_t From(std::size_t from) noexcept;

    private:
        std::string_view text_;
        const char* set_;
        std::size_t from_ = std::string_view::npos;
        std::size_t found_ = std::string_view::npos;
    };
    // One name's last lookup: every position from `from` to `stop` gives the same result.
    struct Lookup {
        Lookup(std::string_view tag, std::string_view name)
            : name(name), anyQuote(tag, "\"'"), doubleQuote(tag, "\""), singleQuote(tag, "'") {}
        std::string name;
        NextOf anyQuote, doubleQuote, singleQuote;
        bool done = false;
        std::size_t from = 0, stop = 0;
        std::optional<SvgAttribute> result;
    };

    std::string_view tag_;
    std::vector<Lookup> lookups_;
};

// The numbers of a viewBox value: every match of
//   ([-+]?\d*\.?\d+)(?:[eE]([-+]?\d+))?\w*   (ECMAScript)
// converted to float, up to the first that does not convert.
std::vector<float> ViewBoxNumbers(std::string_view value);

// A width or height value in user units: the number scaled by the unit it ends with
// (cm, mm, in, pc, pt); 0 when there is no number.
float SvgLength(std::string_view value);

struct SvgSize {
    std::int32_t width = 0;  // the picture's whole pixels
    std::int32_t height = 0;
    float exactWidth = 0;    // before truncation: the root viewport, as resvg and librsvg take it
    float exactHeight = 0;

    // The root viewport's sides in user units; `fallback` where the document gives no usable size.
    double ViewportWidth(double fallback) const noexcept { return Usable(exactWidth) ? exactWidth : fallback; }
    double ViewportHeight(double fallback) const noexcept { return Usable(exactHeight) ? exactHeight : fallback; }

private:
    static bool Usable(float side) noexcept { return side > 0 && side < 2147483648.0f; }
};

// 500 x 500 for a document without a start tag; see svg_size.cpp for the defaults.
SvgSize MeasureSvgDocument(std::span<const std::uint8_t> document);
SvgSize MeasureSvgStartTag(std::string_view tag);

} // namespace wk::qzic
