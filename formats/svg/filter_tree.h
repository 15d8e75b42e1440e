#pragma once
// Filter effects in the render tree (Filter Effects Module Level 1): a filter is a chain of
// primitives whose inputs are already resolved to indices, whose lengths are in the filtered
// node's user units and whose subregions are whole rectangles in that user space. The drawer
// (svg_filter.cpp) runs it on device pixels inside the filter region.
#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <optional>

#include "formats/svg/geometry.h"
#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {

struct Canvas;
struct RenderGroup;

// An input of a primitive: the source graphic, its alpha, or an earlier primitive's result.
struct FilterInput {
    static constexpr int SourceGraphic = -1;
    static constexpr int SourceAlpha = -2;
    int index = SourceGraphic;
};

struct BlurParams {
    double sx = 0, sy = 0; // standard deviations in user units
};
struct OffsetParams {
    double dx = 0, dy = 0;
};
struct FloodParams {
    Color color; // straight, the flood opacity in its alpha
};
struct ColorMatrixParams {
    std::array<double, 20> m{}; // row-major 4 × 5 over straight RGBA in 0..1
};
struct TransferFunction {
    enum class Type : std::uint8_t { Identity, Table, Discrete, Linear, Gamma } type = Type::Identity;
    std::vector<double> table;
    double slope = 1, intercept = 0, amplitude = 1, exponent = 1, offset = 0;
};
struct ComponentTransferParams {
    std::array<TransferFunction, 4> funcs; // R, G, B, A
};
struct CompositeParams {
    enum class Op : std::uint8_t { Over, In, Out, Atop, Xor, Arithmetic } op = Op::Over;
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0;
};
struct MergeParams {}; // the inputs, bottom first
enum class BlendMode : std::uint8_t {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight,
    Difference, Exclusion, Hue, Saturation, Color, Luminosity
};
struct BlendParams {
    BlendMode mode = BlendMode::Normal;
};
struct MorphologyParams {
    bool dilate = false;
    double rx = 0, ry = 0;
};
struct ConvolveParams {
    int orderX = 3, orderY = 3;
    std::vector<double> kernel; // orderX × orderY, row-major
    double divisor = 1, bias = 0;
    int targetX = 1, targetY = 1;
    enum class Edge : std::uint8_t { Duplicate, Wrap, None } edge = Edge::Duplicate;
    bool preserveAlpha = false;
};
struct TileParams {};
struct ImageParams {
    std::shared_ptr<const RenderGroup> content; // the picture or element, placed in user space
};
struct TurbulenceParams {
    double baseX = 0, baseY = 0;
    int octaves = 1;
    double seed = 0;
    bool stitch = false;
    bool fractalNoise = false;
};
struct DisplacementParams {
    double scale = 0;
    int xChannel = 3, yChannel = 3; // 0 R, 1 G, 2 B, 3 A
};
struct LightSource {
    enum class Kind : std::uint8_t { Distant, Point, Spot } kind = Kind::Distant;
    double azimuth = 0, elevation = 0;           // distant, degrees
    double x = 0, y = 0, z = 0;                   // point and spot, user units
    double px = 0, py = 0, pz = 0;                // spot: where it points
    double specularExponent = 1;                  // spot
    std::optional<double> limitingConeAngle;      // spot, degrees
};
struct LightingParams {
    bool specular = false;
    double surfaceScale = 1, constant = 1, exponent = 1; // diffuseConstant or specularConstant
    Color color{255, 255, 255, 255};
    LightSource light;
};
struct DropShadowParams {
    double sx = 2, sy = 2, dx = 2, dy = 2;
    Color color{0, 0, 0, 255};
};

using FilterParams =
    std::variant<BlurParams, OffsetParams, FloodParams, ColorMatrixParams, ComponentTransferParams, CompositeParams,
                 MergeParams, BlendParams, MorphologyParams, ConvolveParams, TileParams, ImageParams, TurbulenceParams,
                 DisplacementParams, LightingParams, DropShadowParams>;

struct FilterPrimitive {
    FilterParams params;
    std::vector<FilterInput> inputs; // in, in2 (composite, blend, displacement) or the merge nodes
    Rect subregion;                  // user space
    bool linearRGB = true;           // color-interpolation-filters
    bool inError = false;            // its attributes are invalid: its result is transparent
};

struct FilterValue {
    Rect region; // user space of the filtered node
    std::vector<FilterPrimitive> primitives;
};

} // namespace wk::qzic::svg
