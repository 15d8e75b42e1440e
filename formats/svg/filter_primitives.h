#pragma once
// The filter primitives on device pixels. Every image is a premultiplied BGRA canvas of the
// filter region's size; lengths are already in device pixels. Each primitive has its own file
// (fe_*.cpp) and cites the section of Filter Effects Module Level 1 it follows.
#include <cstdint>
#include <functional>

#include "formats/svg/coverage_raster.h"
#include "formats/svg/filter_tree.h"
#include "formats/svg/svg_render.h"

namespace wk::qzic::svg {

// Premultiplied sRGB ↔ premultiplied linearRGB, in place (section 7.8's conversion by table).
void ToLinearRGB(Canvas& image);
void ToSRGB(Canvas& image);

// Everything outside `keep` made transparent.
void ClearOutside(Canvas& image, const IntRect& keep);

// 9.2: three box blurs (or a true Gaussian for small deviations), in place.
void GaussianBlur(Canvas& image, double sigmaX, double sigmaY);
// 9.17: moved by whole pixels.
Canvas Offset(const Canvas& in, std::int32_t dx, std::int32_t dy);
// 9.14.
void Flood(Canvas& out, const IntRect& area, std::uint32_t premultiplied);
// 9.5.
void ColorMatrix(Canvas& image, const ColorMatrixParams& params);
// 9.7.
void ComponentTransfer(Canvas& image, const ComponentTransferParams& params);
// 9.8: `top` composited with `bottom` (in and in2).
Canvas Composite(const Canvas& top, const Canvas& bottom, const CompositeParams& params);
// 9.16: `top` source-over `bottom`, in place.
void MergeOver(Canvas& bottom, const Canvas& top);
// 9.4 with Compositing and Blending Level 1's modes: `top` (in) over `bottom` (in2).
Canvas Blend(const Canvas& top, const Canvas& bottom, BlendMode mode);
// 9.15: radii in pixels.
Canvas Morphology(const Canvas& in, bool dilate, std::int32_t rx, std::int32_t ry);
// 9.9.
Canvas ConvolveMatrix(const Canvas& in, const ConvolveParams& params);
// 9.20: the input's subregion `tile` repeated over the whole image.
Canvas Tile(const Canvas& in, const IntRect& tile);
// 9.21: the noise at each pixel, `toUser` mapping pixel centres into the filter's user space.
void Turbulence(Canvas& out, const IntRect& area, const TurbulenceParams& params, const Transform& toUser);
// 9.11: `scale` in pixels along x and y.
Canvas DisplacementMap(const Canvas& in, const Canvas& map, double scaleX, double scaleY, int xChannel, int yChannel);
// 9.10 and 9.19: light positions already in pixels (z scaled like x and y).
Canvas Lighting(const Canvas& in, const LightingParams& params, const LightSource& light);

} // namespace wk::qzic::svg
