/*
 * Runs a filter's primitives over a group's layer and puts the result back in place. ApplyFilter
 * cuts out the pixels of the filter region, hands the primitives one after another to Run, and
 * keeps each output with its colour space and area, so that later primitives can refer to it by
 * index. Run picks the pixel routine by the type of the parameters and turns user-space lengths
 * into pixels. The last output replaces the layer, which ends up blank when the region is empty or
 * a budget is exceeded.
 */
#include "formats/svg/svg_filter.h"

#include <cmath>
#include <cstring>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"
#include "formats/svg/svg_paint.h"

namespace wk::qzic::svg {

namespace {

// The pixels that a user-space rectangle covers under `t`, rounded outwards.
IntRect DeviceRect(const Rect& r, const Transform& t) {
    // The box round the four mapped corners, so a rotated rectangle gives its enclosing upright
    // box.
    Extent e;
    for (const Point& p : {Point{r.x, r.y}, Point{r.x + r.w, r.y}, Point{r.x, r.y + r.h}, Point{r.x + r.w, r.y + r.h}}) e.Add(t.Apply(p));
    if (e.empty() || !(r.w > 0) || !(r.h > 0)) return {};
    const Rect b = e.rect();
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined.
    auto clampInt = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h)) return {};
    // A hair of tolerance keeps exact pixel edges from growing by one.
    return {clampInt(std::floor(b.x + 1e-6)), clampInt(std::floor(b.y + 1e-6)), clampInt(std::ceil(b.x + b.w - 1e-6)),
            clampInt(std::ceil(b.y + b.h - 1e-6))};
}

// Rounds to whole pixels; infinities and NaN become 0.
std::int32_t Pixels(double v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(std::round(v), -1e7, 1e7)) : 0; }

// Work units per pixel of the region, by primitive: a running-sum blur reads each pixel a few
// times per pass, turbulence evaluates the noise per octave and channel.
std::int64_t CostPerPixel(const FilterPrimitive& p) {
    // A 5 by 5 kernel costs 1 + 25 = 26 units per pixel.
    if (const auto* c = std::get_if<ConvolveParams>(&p.params)) return 1 + std::int64_t{c->orderX} * c->orderY;
    // Three octaves cost 1 + 4 * 3 = 13 units; the clamp keeps a huge or negative count from
    // distorting the sum.
    if (const auto* t = std::get_if<TurbulenceParams>(&p.params)) return 1 + 4 * std::int64_t{std::clamp(t->octaves, 0, 24)};
    if (std::holds_alternative<BlurParams>(p.params) || std::holds_alternative<DropShadowParams>(p.params)) return 32;
    if (std::holds_alternative<LightingParams>(p.params)) return 16;
    if (std::holds_alternative<MorphologyParams>(p.params)) return 16;
    return 2 + static_cast<std::int64_t>(p.inputs.size());
}

// Decodes an sRGB colour when the primitive works in linear RGB, so that it matches the already
// converted input pixels. A component of 128 becomes about 0.216 of full scale; alpha is not
// gamma-coded and stays.
Color Linearised(Color c, bool linear) {
    if (!linear) return c;
    auto f = [](std::uint8_t v) {
        const double x = v / 255.0;
        return Byte(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

// Evaluates single primitives on canvases of the region's size. It holds `draw` by reference, so
// the callback must outlive it.
class Run {
public:
    Run(const Transform& local, std::int32_t w, std::int32_t h, const DrawGroupFn& draw)
        : local_(local), w_(w), h_(h), draw_(draw) {
        // Lengths of the mapped unit vectors: scaling by 2 and 3 gives 2 and 3, and a pure
        // rotation gives 1 and 1.
        sx_ = std::hypot(local.a, local.b);
        sy_ = std::hypot(local.c, local.d);
    }

    // `in` are the primitive's inputs in its colour space; `area` its subregion in pixels.
    Canvas operator()(const FilterPrimitive& p, std::vector<Canvas>& in, const IntRect& area) const {
        // An index past the end yields the last input, so a two-input primitive given one input
        // uses it twice. `in` must not be empty, which ApplyFilter ensures.
        const auto input = [&](std::size_t i) -> Canvas& { return in[std::min(i, in.size() - 1)]; };
        if (const auto* b = std::get_if<BlurParams>(&p.params)) {
            // The inputs are copies made for this primitive alone, so they can be moved from and
            // changed in place.
            Canvas out = std::move(input(0));
            GaussianBlur(out, b->sx * sx_, b->sy * sy_);
            return out;
        }
        if (const auto* o = std::get_if<OffsetParams>(&p.params)) {
            // Mapped as a vector, so rotation turns the shift while the translation in `local_`
            // does not add to it.
            const Point d = local_.ApplyVector({o->dx, o->dy});
            return Offset(input(0), Pixels(d.x), Pixels(d.y));
        }
        if (const auto* f = std::get_if<FloodParams>(&p.params)) {
            Canvas out(w_, h_);
            Flood(out, area, Premultiply(Linearised(f->color, p.linearRGB), 1));
            return out;
        }
        if (const auto* m = std::get_if<ColorMatrixParams>(&p.params)) {
            Canvas out = std::move(input(0));
            ColorMatrix(out, *m);
            return out;
        }
        if (const auto* t = std::get_if<ComponentTransferParams>(&p.params)) {
            Canvas out = std::move(input(0));
            ComponentTransfer(out, *t);
            return out;
        }
        if (const auto* c = std::get_if<CompositeParams>(&p.params)) return Composite(input(0), input(1), *c);
        if (std::holds_alternative<MergeParams>(p.params)) {
            Canvas out(w_, h_);
            // Starts from transparent and puts each input over the earlier ones, so the last is on
            // top.
            for (const Canvas& layer : in) MergeOver(out, layer);
            return out;
        }
        if (const auto* b = std::get_if<BlendParams>(&p.params)) return Blend(input(0), input(1), b->mode);
        if (const auto* m = std::get_if<MorphologyParams>(&p.params)) {
            const std::int32_t rx = Pixels(m->rx * sx_), ry = Pixels(m->ry * sy_);
            // When both radii round to 0 or less the input passes through unchanged; when only one
            // does, it is set to 0 and the other still acts.
            if (rx <= 0 && ry <= 0) return std::move(input(0));
            return Morphology(input(0), m->dilate, std::max(rx, 0), std::max(ry, 0));
        }
        if (const auto* c = std::get_if<ConvolveParams>(&p.params)) return ConvolveMatrix(input(0), *c);
        // The tile is the subregion of the input, not of this primitive, which is why the input
        // areas are handed over before the call.
        if (std::holds_alternative<TileParams>(p.params)) return Tile(input(0), inputAreas_.empty() ? area : inputAreas_[0]);
        if (const auto* i = std::get_if<ImageParams>(&p.params)) {
            Canvas out(w_, h_);
            if (i->content) draw_(*i->content, local_, out);
            return out;
        }
        if (const auto* t = std::get_if<TurbulenceParams>(&p.params)) {
            Canvas out(w_, h_);
            // The inverse takes region pixels back to user space, so the noise can follow the
            // drawing's scale and position.
            Turbulence(out, area, *t, local_.Inverse());
            return out;
        }
        if (const auto* d = std::get_if<DisplacementParams>(&p.params)) {
            return DisplacementMap(input(0), input(1), d->scale * sx_, d->scale * sy_, d->xChannel, d->yChannel);
        }
        if (const auto* l = std::get_if<LightingParams>(&p.params)) {
            // The lighting colour is taken as it stands in the primitive's colour space, as
            // resvg and librsvg take it.
            const LightingParams& params = *l;
            LightSource light = l->light;
            const Point at = local_.Apply({light.x, light.y}), to = local_.Apply({light.px, light.py});
            // A 2D transform says nothing about z, so heights use the geometric mean of the two
            // scales: 2 and 8 give 4.
            const double zScale = std::sqrt(sx_ * sy_);
            light.x = at.x, light.y = at.y, light.z *= zScale;
            light.px = to.x, light.py = to.y, light.pz *= zScale;
            return Lighting(input(0), params, light);
        }
        if (const auto* s = std::get_if<DropShadowParams>(&p.params)) return DropShadow(*s, input(0), p.linearRGB);
        return Canvas(w_, h_);
    }

    void SetInputAreas(std::vector<IntRect> areas) { inputAreas_ = std::move(areas); }

private:
    // The input's alpha in the shadow colour, blurred and moved, under the input.
    Canvas DropShadow(const DropShadowParams& s, const Canvas& in, bool linear) const {
        Canvas shadow(in.width, in.height);
        const std::uint32_t colour = Premultiply(Linearised(s.color, linear), 1);
        for (std::size_t i = 0, n = shadow.pixels.size() / 4; i < n; ++i) {
            const std::uint32_t a = in.pixels[i * 4 + 3];
            std::uint8_t* d = shadow.pixels.data() + i * 4;
            // Scales the premultiplied shadow colour by the input's alpha, all four bytes alike,
            // so the result stays premultiplied: 200 under alpha 128 becomes 100.
            for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>(((colour >> (8 * c) & 0xFF) * a + 127) / 255);
        }
        GaussianBlur(shadow, s.sx * sx_, s.sy * sy_);
        const Point d = local_.ApplyVector({s.dx, s.dy});
        Canvas out = Offset(shadow, Pixels(d.x), Pixels(d.y));
        MergeOver(out, in);
        return out;
    }

    Transform local_;
    std::int32_t w_, h_;
    const DrawGroupFn& draw_;
    double sx_ = 1, sy_ = 1;
    std::vector<IntRect> inputAreas_;
};

// `linear` records the space the pixels are in, so a later user converts only on a mismatch;
// `area` is what a tile primitive repeats.
struct Result {
    Canvas image;
    bool linear = false;
    IntRect area;
};

} // namespace

void ApplyFilter(const FilterValue& filter, const Transform& ctm, Canvas& layer, std::int64_t& work,
                 std::int64_t maxWork, std::int64_t maxBytes, const DrawGroupFn& draw) {
    const IntRect whole{0, 0, layer.width, layer.height};
    const IntRect region = Intersect(DeviceRect(filter.region, ctm), whole);
    const auto empty = [&] { std::fill(layer.pixels.begin(), layer.pixels.end(), 0); };
    if (region.Empty() || filter.primitives.empty()) return empty();
    const std::int32_t w = region.Width(), h = region.Height();
    // Moves the region's corner to 0,0: with x0 = 40, device x 45 becomes 5. The primitives work
    // in these pixels.
    const Transform local = Transform::Translate(-region.x0, -region.y0) * ctm;
    Canvas source(w, h);
    // Copied row by row because the layer's rows are wider than the region's in general.
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(source.pixels.data() + static_cast<std::size_t>(y) * w * 4,
                    layer.pixels.data() + (static_cast<std::size_t>(y + region.y0) * layer.width + region.x0) * 4,
                    static_cast<std::size_t>(w) * 4);
    const IntRect all{0, 0, w, h};
    std::vector<Result> results;
    results.reserve(filter.primitives.size());
    Run run(local, w, h, draw);
    // The source, the results so far, and the inputs and output of the primitive running.
    const std::int64_t imageBytes = std::int64_t{w} * h * 4;
    for (const FilterPrimitive& p : filter.primitives) {
        const std::int64_t cost = CostPerPixel(p) * w * h;
        // A third primitive with two inputs counts 2 results, the source, its output and 2 inputs,
        // which makes 6 images.
        const auto alive = static_cast<std::int64_t>(results.size() + 2 + std::max<std::size_t>(p.inputs.size(), 1));
        // Tested before anything is allocated or charged. Giving up blanks the whole layer instead
        // of showing a half-finished chain.
        if (work + cost > maxWork || alive * imageBytes > maxBytes) return empty();
        work += cost;
        const IntRect area = Intersect(DeviceRect(p.subregion, local), all);
        std::vector<Canvas> inputs;
        std::vector<IntRect> areas;
        for (const FilterInput& in : p.inputs) {
            Canvas image;
            bool linear = false;
            // An index that does not point to an earlier result falls back to the source graphic.
            if (in.index == FilterInput::SourceGraphic || in.index == FilterInput::SourceAlpha ||
                in.index >= static_cast<int>(results.size())) {
                image = source;
                if (in.index == FilterInput::SourceAlpha) {
                    for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 0;
                    linear = p.linearRGB; // alpha alone is the same in both spaces
                }
                areas.push_back(all);
            } else {
                // A copy, since the primitive may consume its input while later ones can still
                // refer to this result.
                image = results[static_cast<std::size_t>(in.index)].image;
                linear = results[static_cast<std::size_t>(in.index)].linear;
                areas.push_back(results[static_cast<std::size_t>(in.index)].area);
            }
            // The source is held as sRGB, so a linear primitive converts it here, while chained
            // linear primitives pass pixels on without conversion.
            if (linear != p.linearRGB) p.linearRGB ? ToLinearRGB(image) : ToSRGB(image);
            inputs.push_back(std::move(image));
        }
        // Gives primitives without inputs a transparent one, so that Run can always take input 0.
        if (inputs.empty()) inputs.emplace_back(w, h);
        run.SetInputAreas(std::move(areas));
        // A primitive in error yields transparent pixels but still takes its place in `results`,
        // so the indices of later inputs stay right.
        Canvas out = p.inError ? Canvas(w, h) : run(p, inputs, area);
        ClearOutside(out, area);
        results.push_back({std::move(out), p.linearRGB, area});
    }
    Result& last = results.back();
    // The layer is composited as sRGB, so a linear final result is converted back first.
    if (last.linear) ToSRGB(last.image);
    // Clears the whole layer, as nothing outside the filter region may remain. The source was
    // copied out earlier, so no input is lost.
    empty();
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(layer.pixels.data() + (static_cast<std::size_t>(y + region.y0) * layer.width + region.x0) * 4,
                    last.image.pixels.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
}

} // namespace wk::qzic::svg
