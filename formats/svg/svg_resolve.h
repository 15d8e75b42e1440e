#pragma once
// Resolving: a parsed, cascaded document turned into the render tree. Every reference (use,
// clip-path, mask, marker, paint server) is followed here, under the reference-depth and
// element budgets of the limits, and every length is resolved against the viewport it lies in.
#include "formats/svg/render_tree.h"
#include "formats/svg/svg_document.h"
#include "formats/svg/svg_render.h"

namespace wk::qzic::svg {

// The tree of a document whose root viewport is `viewportWidth` × `viewportHeight` user units.
// `nestedImage`: the document is itself an image inside another; its own SVG images are left out.
RenderTree ResolveDocument(const SvgDocument& doc, double viewportWidth, double viewportHeight,
                           const RenderServices& services, bool nestedImage = false);

} // namespace wk::qzic::svg
