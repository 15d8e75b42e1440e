#pragma once
// Paint sources and compositing over a premultiplied BGRA canvas: solid colours, linear and
// radial gradients (SVG 1.1 section 13.2), repeated tiles (patterns) and single images, drawn
// through a coverage mask with the source-over operator; layers composited back with opacity,
// clip and mask.
#include <array>
#include <cstdint>
#include <vector>

#include "formats/svg/coverage_raster.h"
#include "formats/svg/filter_tree.h"
#include "formats/svg/svg_render.h"
#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {

enum class Spread : std::uint8_t { Pad, Reflect, Repeat };

struct GradientStop {
    double offset = 0;
    Color color; // straight, with the stop's opacity in its alpha
};

struct Shader {
    enum class Kind : std::uint8_t { Solid, Linear, Radial, Tile, Image } kind = Kind::Solid;
    std::uint32_t solid = 0;             // premultiplied, B G R A from the lowest byte
    Transform toShader;                  // device pixel centre → gradient, tile or image space
    // Gradients: linear from (x1, y1) to (x2, y2); radial with centre c, radius r, focus f.
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
    double cx = 0, cy = 0, r = 1, fx = 0, fy = 0;
    Spread spread = Spread::Pad;
    std::array<std::uint32_t, 256> table{}; // premultiplied colours along t
    const Canvas* image = nullptr;          // Tile repeats it, Image shows it once

    void Row(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t* out) const;
};

std::uint32_t Premultiply(Color c, double opacity) noexcept;

// A gradient shader from sorted stops (at least two).
void BuildGradientTable(Shader& shader, const std::vector<GradientStop>& stops, double opacity);

// Source-over of the shader through the coverage, scaled by `opacity`.
void Fill(Canvas& dst, const Coverage& coverage, const Shader& shader, double opacity);

// A whole layer composited onto `dst`: each pixel scaled by `opacity` and by the clip and mask
// values (0 to 255, one per pixel of the canvas) where they are given, then blended by `mode`
// (source-over for Normal).
void CompositeLayer(Canvas& dst, const Canvas& layer, const std::vector<std::uint8_t>* clip,
                    const std::vector<std::uint8_t>* mask, double opacity, BlendMode mode = BlendMode::Normal);

} // namespace wk::qzic::svg
