/*
 * Rasterises a resolved render tree by walking it depth first with one Drawer, which hands the
 * device transform down and keeps two running totals, pixel work and layer memory. A group without
 * effects draws its children straight into the canvas it is given; one with effects draws them
 * into a canvas-sized layer, filters that, and composites it through clip and mask. Paths, glyph
 * runs and images become coverage plus a shader, whose transform takes device pixels back to paint
 * space. Pattern tiles, mask contents and filter images come back through Group, so they draw on
 * the same budgets.
 */
#include "formats/svg/svg_draw.h"

#include <algorithm>
#include <cmath>

#include "formats/svg/svg_filter.h"
#include "formats/svg/tree_geometry.h"

namespace wk::qzic::svg {

namespace {

// Curves are flattened to within this many device pixels.
constexpr double Tolerance = 0.2;

using Alpha = std::vector<std::uint8_t>; // one value per canvas pixel

IntRect All(const Canvas& canvas) { return {0, 0, canvas.width, canvas.height}; }

// Widened before the multiplication, since the product of two 32-bit sides can overflow 32 bits.
std::int64_t Area(const Canvas& canvas) { return std::int64_t{canvas.width} * canvas.height; }

// The canvas-sized alpha of `target` multiplied by the coverage (0 outside its box).
void Multiply(Alpha& target, const Coverage& cov, const IntRect& all) {
    // `all.x1` doubles as the row stride of `target`, so `all` has to start at 0,0 and span the
    // full canvas width.
    for (std::int32_t y = all.y0; y < all.y1; ++y)
        for (std::int32_t x = all.x0; x < all.x1; ++x) {
            std::uint8_t& t = target[static_cast<std::size_t>(y) * all.x1 + x];
            const bool inside = x >= cov.box.x0 && x < cov.box.x1 && y >= cov.box.y0 && y < cov.box.y1;
            const std::uint32_t c = inside ? cov.At(x, y) : 0;
            // Adding 127 rounds to nearest: 200 times 128 gives 25727 / 255 = 100, and a coverage
            // of 255 leaves the value as it was.
            t = static_cast<std::uint8_t>((t * c + 127) / 255);
        }
}

void Multiply(Alpha& target, const Alpha& by) {
    for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<std::uint8_t>((target[i] * by[i] + 127) / 255);
}

// Layer memory held for as long as a group's layer lives; `held` false when the budget has no
// room for it.
class LayerReservation {
public:
    // Adds to the shared total only when the bytes fit, and the destructor takes back only what
    // was added. The total therefore counts the reservations open at the moment, which are those
    // of nested groups and masks, not of siblings already finished. A 1000 by 1000 canvas costs
    // 4,000,000 bytes per layer.
    LayerReservation(std::int64_t& total, std::int64_t bytes, std::int64_t limit) : total_(total), bytes_(bytes) {
        held_ = total_ + bytes_ <= limit;
        if (held_) total_ += bytes_;
    }
    ~LayerReservation() {
        if (held_) total_ -= bytes_;
    }
    // A copy would give the same bytes back twice.
    LayerReservation(const LayerReservation&) = delete;
    LayerReservation& operator=(const LayerReservation&) = delete;
    bool held() const noexcept { return held_; }

private:
    std::int64_t& total_;
    std::int64_t bytes_;
    bool held_;
};

class Drawer {
public:
    // Keeps a reference, so the limits must outlive the drawer.
    explicit Drawer(const RenderLimits& limits) : limits_(limits) {}

    // Draws the group with `parent` mapping its parent's space to device pixels. The order of the
    // effects is fixed: children, filters, clip, mask, then opacity and blending in the final
    // composite.
    void Group(const RenderGroup& g, const Transform& parent, Canvas& canvas) {
        if (Exhausted()) return;
        const Transform ctm = parent * g.transform;
        // A transform that flattens the plane to a line or point leaves no area to draw, and the
        // shaders further down need its inverse.
        if (!Finite(ctm) || !ctm.Invertible()) return;
        if (!g.HasEffects()) {
            Children(g, ctm, canvas);
            return;
        }
        const LayerReservation layer(layerBytes_, Area(canvas) * 4, limits_.maxLayerBytes);
        if (!layer.held()) {
            Children(g, ctm, canvas); // out of layer memory: drawn without the group effect
            return;
        }
        // The layer has the canvas's size and pixel grid, so `ctm` serves for it unchanged.
        Canvas content(canvas.width, canvas.height);
        Children(g, ctm, content);
        // Captures this drawer, so that a picture drawn inside a filter counts towards the same
        // work and layer totals.
        const DrawGroupFn draw = [this](const RenderGroup& group, const Transform& t, Canvas& into) { Group(group, t, into); };
        // Each filter works on the output of the one before. It adds to `work_` directly and may
        // use only the layer memory still unreserved, which already excludes this group's layer.
        for (const auto& filter : g.filters)
            ApplyFilter(*filter, ctm, content, work_, limits_.maxPixelWork, limits_.maxLayerBytes - layerBytes_, draw);
        Alpha clip, mask;
        const IntRect all = All(canvas);
        if (g.clip || g.viewportClip) {
            // Starts fully open, and the viewport and the clip path each multiply it down. A
            // vector left empty means no clip and is passed on as null.
            clip.assign(static_cast<std::size_t>(Area(canvas)), 255);
            if (g.viewportClip) Multiply(clip, Rasterise(Flatten(RectPath(*g.viewportClip), ctm, Tolerance), FillRule::NonZero, all), all);
            if (g.clip && !ClipCoverage(*g.clip, ctm, canvas, clip)) return;
        }
        if (g.mask && !MaskCoverage(*g.mask, ctm, canvas, mask)) return;
        work_ += 3 * Area(canvas); // the layer, its clip and its mask
        CompositeLayer(canvas, content, clip.empty() ? nullptr : &clip, mask.empty() ? nullptr : &mask, g.opacity, g.blend);
    }

private:
    // Tested between items and not inside them, so the item that crosses the limit is still
    // finished.
    bool Exhausted() const { return work_ >= limits_.maxPixelWork; }

    void Children(const RenderGroup& g, const Transform& ctm, Canvas& canvas) {
        for (const RenderNode& child : g.children) {
            if (Exhausted()) return;
            if (const auto* group = std::get_if<RenderGroup>(&child.item)) Group(*group, ctm, canvas);
            else if (const auto* path = std::get_if<RenderPath>(&child.item)) FillAndStroke(*path, ctm, canvas);
            else if (const auto* image = std::get_if<RenderImage>(&child.item)) Image(*image, ctm, canvas);
            else if (const auto* text = std::get_if<RenderText>(&child.item))
                for (const GlyphRun& run : text->runs) FillAndStroke(run.glyphs, ctm, canvas);
        }
    }

    // Every coverage mask filled counts its area, so that many large elements end the drawing
    // before it takes unbounded time.
    void Draw(Canvas& canvas, const Coverage& coverage, const Shader& shader, double opacity = 1) {
        // The whole box is charged, including pixels with no coverage, since its size bounds the
        // filling work.
        work_ += std::int64_t{coverage.box.Width()} * coverage.box.Height();
        Fill(canvas, coverage, shader, opacity);
    }

    void FillAndStroke(const RenderPath& p, const Transform& ctm, Canvas& canvas) {
        // For a pattern the shader points into `tile`, so the tile has to live until Draw returns.
        Shader shader;
        Canvas tile;
        // Fills are flattened directly in device space, where the tolerance is already in pixels.
        if (ShaderOf(p.fill, ctm, shader, tile))
            Draw(canvas, Rasterise(Flatten(*p.path, ctm, Tolerance), p.fillRule, All(canvas)), shader, p.fill.opacity);
        Shader strokeShader;
        Canvas strokeTile;
        const StrokeStyle& stroke = p.strokeStyle;
        if (stroke.width > 0 && ShaderOf(p.stroke, ctm, strokeShader, strokeTile)) {
            // Outlined in user space, where the width is, to the device tolerance.
            const double tolerance = Tolerance / std::max(ctm.MaxScale(), 1e-9);
            // At a scale of 4 the tolerance is 0.2 / 4 = 0.05 user units, which is 0.2 pixels
            // again once mapped. Outlining before the transform lets a non-uniform scale or a skew
            // distort the stroke's width along with the shape.
            std::vector<Polyline> lines = Flatten(*p.path, Transform{}, tolerance);
            // Dashing comes before outlining, so that each dash gets caps of its own.
            if (!stroke.dashes.empty()) lines = Dash(lines, stroke.dashes, stroke.dashOffset, limits_.maxDashPieces);
            std::vector<Polyline> outline = StrokeOutline(lines, stroke, tolerance);
            for (Polyline& line : outline) {
                work_ += static_cast<std::int64_t>(line.points.size()); // edges cost as pixels do
                for (Point& q : line.points) q = ctm.Apply(q);
            }
            Draw(canvas, Rasterise(outline, FillRule::NonZero, All(canvas)), strokeShader, p.stroke.opacity);
        }
    }

    // The paint as a shader for this device transform; false when nothing is to be drawn. A
    // pattern's tile is drawn into `tile`, which the shader then refers to.
    bool ShaderOf(const PaintValue& paint, const Transform& ctm, Shader& shader, Canvas& tile) {
        switch (paint.kind) {
        case PaintValue::Kind::None:
            return false;
        case PaintValue::Kind::Solid:
            shader.kind = Shader::Kind::Solid;
            shader.solid = paint.solid;
            return true;
        case PaintValue::Kind::Gradient: {
            const GradientValue& g = *paint.gradient;
            const Transform space = ctm * g.toUser;
            if (!space.Invertible()) return false;
            shader.kind = g.radial ? Shader::Kind::Radial : Shader::Kind::Linear;
            shader.x1 = g.x1, shader.y1 = g.y1, shader.x2 = g.x2, shader.y2 = g.y2;
            shader.cx = g.cx, shader.cy = g.cy, shader.r = g.r, shader.fx = g.fx, shader.fy = g.fy;
            shader.spread = g.spread;
            shader.table = g.table;
            // The shader is evaluated per device pixel, so it needs the way back from device to
            // gradient space.
            shader.toShader = space.Inverse();
            return true;
        }
        case PaintValue::Kind::Pattern:
            return PatternTile(*paint.pattern, ctm, shader, tile);
        }
        return false;
    }

    // The tile drawn at the device resolution of `ctm`, at most 4096 pixels a side.
    bool PatternTile(const PatternValue& p, const Transform& ctm, Shader& shader, Canvas& tile) {
        const Transform space = ctm * p.toUser;
        if (!space.Invertible() || !Finite(space) || Exhausted()) return false;
        const Rect& rect = p.tile;
        // The device lengths of one pattern unit along x and along y; taking the hypotenuse keeps
        // them right under rotation.
        const double sx = std::hypot(space.a, space.b), sy = std::hypot(space.c, space.d);
        // Rounded up so that detail is not lost: a tile 10.1 wide at scale 2.5 needs 25.25 pixels
        // and gets 26.
        const double tw = std::clamp(std::ceil(rect.w * sx), 1.0, 4096.0);
        const double th = std::clamp(std::ceil(rect.h * sy), 1.0, 4096.0);
        if (tw * th > static_cast<double>(limits_.maxPixels)) return false;
        work_ += static_cast<std::int64_t>(tw * th); // a tile is made again for every element it fills
        tile = Canvas(static_cast<std::int32_t>(tw), static_cast<std::int32_t>(th));
        // Uses the rounded size, not sx and sy, so that one tile fills the bitmap exactly; in the
        // example above the factor is 26 / 10.1.
        const Transform toPixels = Transform::Scaling(tw / rect.w, th / rect.h);
        Group(*p.content, toPixels * p.toTile, tile);
        shader.kind = Shader::Kind::Tile;
        shader.image = &tile;
        // Read from the right: device pixel to pattern space, then relative to the tile's corner,
        // then to tile pixels.
        shader.toShader = toPixels * Transform::Translate(-rect.x, -rect.y) * space.Inverse();
        return true;
    }

    void Image(const RenderImage& image, const Transform& ctm, Canvas& canvas) {
        const Transform place = ctm * image.place;
        if (!place.Invertible() || !Finite(place)) return;
        const Canvas& picture = *image.picture;
        const IntRect all = All(canvas);
        // The picture's own pixel rectangle, mapped to the device, is the shape that gets filled.
        Coverage cov = Rasterise(Flatten(RectPath({0, 0, 1.0 * picture.width, 1.0 * picture.height}), place, Tolerance),
                                 FillRule::NonZero, all);
        if (image.view) {
            // The viewport is in user space, so it goes through `ctm` and not through `place`.
            const Coverage view = Rasterise(Flatten(RectPath(*image.view), ctm, Tolerance), FillRule::NonZero, all);
            for (std::int32_t py = cov.box.y0; py < cov.box.y1; ++py)
                for (std::int32_t px = cov.box.x0; px < cov.box.x1; ++px) {
                    std::uint8_t& c = cov.alpha[static_cast<std::size_t>(py - cov.box.y0) * cov.box.Width() + (px - cov.box.x0)];
                    const bool inside = px >= view.box.x0 && px < view.box.x1 && py >= view.box.y0 && py < view.box.y1;
                    // Multiplies the two coverages, which keeps antialiased edges on both. Pixels
                    // outside the viewport's box drop to 0, because At is only asked inside the
                    // box.
                    c = static_cast<std::uint8_t>((c * (inside ? view.At(px, py) : 0) + 127) / 255);
                }
        }
        Shader shader;
        shader.kind = Shader::Kind::Image;
        shader.image = &picture;
        shader.toShader = place.Inverse();
        Draw(canvas, cov, shader);
    }

    // Multiplies `coverage` by the clip's; false when it makes everything invisible.
    bool ClipCoverage(const ClipValue& clip, const Transform& ctm, const Canvas& canvas, Alpha& coverage) {
        const Transform space = ctm * clip.transform;
        const std::size_t n = static_cast<std::size_t>(Area(canvas));
        work_ += static_cast<std::int64_t>(n);
        // Begins empty and grows by the union of the pieces, so a clip without pieces hides
        // everything.
        Alpha shape(n, 0);
        for (const ClipValue::Piece& piece : clip.pieces) AddPiece(piece, space, canvas, shape);
        // The clipPath's own clip is in the clipped node's user space, hence `ctm` here and not
        // `space`, which includes this clip's transform.
        if (clip.clip && !ClipCoverage(*clip.clip, ctm, canvas, shape)) return false;
        Multiply(coverage, shape);
        return true;
    }

    // The union of `shape` with the piece, clipped by its own clip-path.
    void AddPiece(const ClipValue::Piece& piece, const Transform& clipSpace, const Canvas& canvas, Alpha& shape) {
        const Transform space = clipSpace * piece.transform;
        const Coverage cov = Rasterise(Flatten(*piece.path, space, Tolerance), piece.rule, All(canvas));
        Alpha clipped;
        // The piece's own clip works on a canvas-sized buffer, so the coverage is first copied out
        // of its box. That clip is in piece space, so `space` takes the part of `ctm`.
        if (piece.clip) {
            clipped.assign(shape.size(), 0);
            for (std::int32_t y = cov.box.y0; y < cov.box.y1; ++y)
                for (std::int32_t x = cov.box.x0; x < cov.box.x1; ++x)
                    clipped[static_cast<std::size_t>(y) * canvas.width + x] = cov.At(x, y);
            if (!ClipCoverage(*piece.clip, space, canvas, clipped)) return;
        }
        for (std::int32_t y = cov.box.y0; y < cov.box.y1; ++y)
            for (std::int32_t x = cov.box.x0; x < cov.box.x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * canvas.width + x;
                const std::uint32_t c = piece.clip ? clipped[i] : cov.At(x, y);
                // Adds the piece's share of what is still uncovered: 128 joined with 128 gives 128
                // + 64 = 192. The sum cannot pass 255, so overlapping pieces do not wrap round.
                shape[i] = static_cast<std::uint8_t>(shape[i] + (c * (255 - shape[i]) + 127) / 255);
            }
    }

    // Fills `out` with one value per canvas pixel. The content is drawn with the masked node's
    // `ctm`, on a transparent canvas of its own.
    bool MaskCoverage(const MaskValue& mask, const Transform& ctm, const Canvas& canvas, Alpha& out) {
        Canvas content;
        {
            const LayerReservation layer(layerBytes_, Area(canvas) * 4, limits_.maxLayerBytes);
            // Without room for the mask's layer the masked group is not drawn at all, whereas a
            // group lacking room for its own layer is drawn without its effects.
            if (!layer.held()) return false;
            work_ += 2 * Area(canvas);
            content = Canvas(canvas.width, canvas.height);
            Group(*mask.content, ctm, content);
        }
        const IntRect all = All(canvas);
        Alpha region(static_cast<std::size_t>(Area(canvas)), 255);
        // Pixels outside the mask region become 0 here, so the masked node is hidden there.
        Multiply(region, Rasterise(Flatten(RectPath(mask.region), ctm, Tolerance), FillRule::NonZero, all), all);
        out.assign(region.size(), 0);
        // Luminance of the premultiplied colour: the linear-RGB coefficients of SVG 1.1 14.4
        // applied to the sRGB values, as other renderers do.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t* p = content.pixels.data() + i * 4;
            // Bytes run B, G, R, A, so the first weight is blue's. The colour is premultiplied, so
            // alpha is already counted: opaque pure green gives 0.7154 * 255, stored as 182, and a
            // transparent pixel gives 0.
            const double lum = mask.alpha ? p[3] : 0.0721 * p[0] + 0.7154 * p[1] + 0.2125 * p[2];
            out[i] = static_cast<std::uint8_t>(std::clamp(lum * region[i] / 255 + 0.5, 0.0, 255.0));
        }
        if (mask.mask) {
            Alpha inner;
            // The outer mask applies in the same user space; multiplying lets through only what
            // both masks let through.
            if (!MaskCoverage(*mask.mask, ctm, canvas, inner)) return false;
            Multiply(out, inner);
        }
        return true;
    }

    const RenderLimits& limits_;
    std::int64_t layerBytes_ = 0;
    std::int64_t work_ = 0; // pixels covered and composited so far
};

} // namespace

// One Drawer serves the whole tree, so the budgets cover the complete drawing. The canvas is not
// cleared first; the tree is drawn over what it holds.
void DrawTree(const RenderTree& tree, const Transform& toDevice, Canvas& canvas, const RenderLimits& limits) {
    Drawer drawer(limits);
    drawer.Group(tree.root, toDevice, canvas);
}

} // namespace wk::qzic::svg
