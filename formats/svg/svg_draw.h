#pragma once
// Drawing: the render tree rasterised into a premultiplied canvas. Layers for group effects come
// out of the layer budget; every pixel filled or composited counts against the pixel-work
// budget, after which drawing stops.
#include "formats/svg/render_tree.h"

namespace wk::qzic::svg {

// The tree drawn with `toDevice` mapping its root user space into the canvas's pixels.
void DrawTree(const RenderTree& tree, const Transform& toDevice, Canvas& canvas, const RenderLimits& limits);

} // namespace wk::qzic::svg
