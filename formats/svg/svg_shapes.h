#pragma once
// The geometry of the shape elements (SVG 1.1 sections 8 and 9) as paths in user units.
#include <optional>
#include <unordered_map>

#include "formats/svg/svg_document.h"
#include "formats/svg/svg_style.h"

namespace wk::qzic::svg {

class ShapeBuilder {
public:
    explicit ShapeBuilder(const SvgDocument& doc) : doc_(doc) {}
    // Nothing for an element that is no shape or whose geometry disables it (a zero radius,
    // a missing width ...). Percentages refer to the viewport.
    std::optional<Path> Geometry(std::uint32_t node, const Style& style, double viewportWidth, double viewportHeight);

private:
    const SvgDocument& doc_;
    std::unordered_map<std::uint32_t, Path> paths_; // parsed path data, reused by every instance
};

} // namespace wk::qzic::svg
