#pragma once
// The resolved render tree: what the document says to draw, with every reference, percentage,
// bounding-box unit and paint server worked out once (svg_resolve.cpp). The drawer
// (svg_draw.cpp) only walks it; it needs no document, only the device transform of the root.
//
// Coordinates: every node is in the user space of its parent group; a group's `transform` maps
// its own user space into its parent's. Clip, mask and paint values are in the user space of
// the node that uses them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "formats/svg/coverage_raster.h"
#include "formats/svg/filter_tree.h"
#include "formats/svg/geometry.h"
#include "formats/svg/stroke.h"
#include "formats/svg/svg_paint.h"
#include "formats/svg/svg_render.h"

namespace wk::qzic::svg {

struct RenderGroup;

struct GradientValue {
    bool radial = false;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0; // linear, in gradient space
    double cx = 0, cy = 0, r = 1, fx = 0, fy = 0; // radial
    Spread spread = Spread::Pad;
    std::array<std::uint32_t, 256> table{}; // premultiplied, the paint's opacity included
    Transform toUser;                       // gradient space → the painted node's user space
};

struct PatternValue {
    Rect tile;           // one tile in pattern space
    Transform toUser;    // pattern space → the painted node's user space (patternTransform)
    Transform toTile;    // content user space → tile space (origin at the tile's corner)
    std::shared_ptr<const RenderGroup> content;
};

// A fill or stroke, ready to draw. None draws nothing.
struct PaintValue {
    enum class Kind : std::uint8_t { None, Solid, Gradient, Pattern } kind = Kind::None;
    std::uint32_t solid = 0; // premultiplied, B G R A from the lowest byte
    double opacity = 1;      // a pattern's fill or stroke opacity (solid colours and gradients hold theirs)
    std::shared_ptr<const GradientValue> gradient;
    std::shared_ptr<const PatternValue> pattern;
};

// The union of shapes, each in its own space and with its own clip rule.
struct ClipValue {
    struct Piece {
        std::shared_ptr<const Path> path; // in the piece's space
        Transform transform;              // piece space → the clip's space
        FillRule rule = FillRule::NonZero;
        std::shared_ptr<const ClipValue> clip; // the piece's own clip-path, in piece space
    };
    Transform transform; // the clip's space → the clipped node's user space
    std::vector<Piece> pieces;
    std::shared_ptr<const ClipValue> clip; // clip-path on the clipPath element, in the node's user space
};

// A luminance mask (the content's luminance inside the region) or, with mask-type alpha, an
// alpha mask.
struct MaskValue {
    Rect region; // in the masked node's user space
    bool alpha = false;
    std::shared_ptr<const RenderGroup> content;
    std::shared_ptr<const MaskValue> mask; // mask on the mask element
};

struct RenderPath {
    std::shared_ptr<const Path> path; // user space
    FillRule fillRule = FillRule::NonZero;
    PaintValue fill, stroke;
    StrokeStyle strokeStyle; // in user units
};

struct RenderImage {
    std::shared_ptr<const Canvas> picture; // premultiplied
    Transform place;                       // picture pixels → user space
    std::optional<Rect> view;              // the viewport it is sliced to, when it overflows
};

// A run of glyphs in one style: the outlines already placed in the text's user space, with the
// paints resolved against the whole text element's bounding box.
struct GlyphRun {
    RenderPath glyphs;
};

struct RenderText {
    std::vector<GlyphRun> runs;
};

struct RenderNode;

struct RenderGroup {
    Transform transform;
    double opacity = 1;
    std::shared_ptr<const ClipValue> clip;
    std::shared_ptr<const MaskValue> mask;
    std::optional<Rect> viewportClip; // a viewport's rectangle in this group's space
    std::vector<std::shared_ptr<const FilterValue>> filters; // applied in order, before clip, mask and opacity
    BlendMode blend = BlendMode::Normal; // how the group's layer meets what lies below it
    bool isolate = false;                // drawn in a layer of its own even without other effects
    std::vector<RenderNode> children;

    bool HasEffects() const noexcept {
        return clip || mask || opacity < 1 || viewportClip || !filters.empty() || blend != BlendMode::Normal || isolate;
    }
};

struct RenderNode {
    std::variant<RenderGroup, RenderPath, RenderImage, RenderText> item;
};

struct RenderTree {
    RenderGroup root; // in the root viewport's user units
};

} // namespace wk::qzic::svg
