#pragma once
// Resolving the filter property: references to filter elements and the CSS filter functions
// (Filter Effects 1, sections 7, 9 and 12) turned into the filter values of the render tree.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/svg/render_tree.h"
#include "formats/svg/svg_document.h"
#include "formats/svg/svg_style.h"

namespace wk::qzic::svg {

struct FilterSources {
    const SvgDocument& doc;
    std::function<Style(std::uint32_t node)> style;                                   // as it stands in the tree
    std::function<std::shared_ptr<const RenderGroup>(std::uint32_t element)> element; // drawn as a use would
    std::function<std::shared_ptr<const Canvas>(std::string_view href)> picture;      // an embedded picture
    double viewportWidth = 100, viewportHeight = 100;
    Color currentColor; // the filtered element's colour, for drop-shadow() without one
};

// The filters of a filter value, applied in order; false when the element is not to be drawn at
// all (a reference to no filter element, a filter without primitives, an unusable region).
bool ResolveFilters(const FilterSources& sources, std::string_view value, const Rect& box, bool hasBox,
                    std::vector<std::shared_ptr<const FilterValue>>& out);

} // namespace wk::qzic::svg
