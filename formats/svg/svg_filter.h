#pragma once
// Running a resolved filter on device pixels: the filter region cut out of the layer that the
// filtered group was drawn into, each primitive run in its colour space over its subregion, the
// last result put back in place of the layer. Each primitive's cost counts against the
// pixel-work budget before it runs, and the results alive at once against `maxBytes`; a filter
// that would exceed either leaves the layer empty.
#include <cstdint>
#include <functional>

#include "formats/svg/filter_tree.h"
#include "formats/svg/svg_render.h"

namespace wk::qzic::svg {

// Draws a group (feImage's content) into a canvas with the given device transform.
using DrawGroupFn = std::function<void(const RenderGroup& group, const Transform& toDevice, Canvas& into)>;

void ApplyFilter(const FilterValue& filter, const Transform& ctm, Canvas& layer, std::int64_t& work,
                 std::int64_t maxWork, std::int64_t maxBytes, const DrawGroupFn& draw);

} // namespace wk::qzic::svg
