#pragma once
// The picture size of an SVG document, from the width, height and viewBox attributes of its svg
// start tag, in user units at 96 per inch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wk::qzic {

struct SvgAttribute {
    std::string_view value;
    std::size_t closingQuote = 0; // position in the tag
};

// The attribute `name` starting at `position` of the tag (case-sensitive; while only the first
// character matches, the next position is tried), its value between the first quote after the
// name and the next quote of the same kind. Nothing is required between name and quote, so a
// name is also found as the tail of a longer one (width in stroke-width).
std::optional<SvgAttribute> FindSvgAttribute(std::string_view tag, std::size_t position, std::string_view name);

// The numbers of a viewBox value: every match of
//   ([-+]?\d*\.?\d+)(?:[eE]([-+]?\d+))?\w*   (ECMAScript)
// converted to float, up to the first that does not convert.
std::vector<float> ViewBoxNumbers(std::string_view value);

// A width or height value in user units: the number scaled by the unit it ends with
// (cm, mm, in, pc, pt); 0 when there is no number.
float SvgLength(std::string_view value);

struct SvgSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// 500 x 500 for a document without a start tag; see svg_size.cpp for the defaults.
SvgSize MeasureSvgDocument(std::span<const std::uint8_t> document);
SvgSize MeasureSvgStartTag(std::string_view tag);

} // namespace wk::qzic
