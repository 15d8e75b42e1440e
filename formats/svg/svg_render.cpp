// The document's entry points: resolving into the render tree (svg_resolve.cpp), then drawing
// it (svg_draw.cpp).
#include "formats/svg/svg_render.h"

#include "formats/svg/svg_draw.h"
#include "formats/svg/svg_resolve.h"
#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {

Rect IntrinsicSize(const SvgDocument& doc) {
    const std::uint32_t root = doc.root;
    std::optional<Rect> viewBox;
    if (const std::string* vb = doc.Attr(root, "viewBox")) viewBox = ParseViewBox(*vb);
    auto length = [&](std::string_view name) -> std::optional<double> {
        const std::string* v = doc.Attr(root, name);
        if (!v) return std::nullopt;
        const std::optional<Length> l = ParseLength(*v);
        // A percentage has no outer viewport to refer to here, so it counts as missing, like zero
        // or a negative length.
        if (!l || l->unit == Unit::Percent || !(l->value > 0)) return std::nullopt;
        return ToUserUnits(*l, 0, 16); // the initial font size; percentages were refused above
    };
    std::optional<double> w = length("width"), h = length("height");
    if (viewBox) {
        if (!w && !h) {
            w = viewBox->w;
            h = viewBox->h;
        } else if (!w) {
            // The missing side follows the viewBox's proportions: height 50 with a viewBox of 200
            // × 100 gives width 100.
            w = *h * viewBox->w / viewBox->h;
        } else if (!h) {
            h = *w * viewBox->h / viewBox->w;
        }
    }
    return {0, 0, w.value_or(100), h.value_or(100)};
}

void RenderDocument(const SvgDocument& doc, double viewportWidth, double viewportHeight, Canvas& target,
                    const RenderServices& services) {
    // The negated tests also refuse NaN; both viewport sizes are divisors further down.
    if (target.width <= 0 || target.height <= 0 || !(viewportWidth > 0) || !(viewportHeight > 0)) return;
    // Multiplied in 64 bits, as two 32-bit sides can overflow 32 bits.
    if (std::int64_t{target.width} * target.height > services.limits.maxPixels) return;
    const RenderTree tree = ResolveDocument(doc, viewportWidth, viewportHeight, services);
    // The tree is in viewport units and knows nothing of the target's pixels; this scale alone
    // links them: 200 pixels for 100 units gives 2.
    DrawTree(tree, Transform::Scaling(target.width / viewportWidth, target.height / viewportHeight), target, services.limits);
}

} // namespace wk::qzic::svg
