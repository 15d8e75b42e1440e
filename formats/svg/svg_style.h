#pragma once
// Computed style: the properties of SVG 1.1 section 6 that the renderer uses, each element's
// from its specified values and its parent's computed style (inherited properties flow down,
// the others start at their initial values; "inherit" takes the parent's).
#include <array>
#include <string>
#include <vector>

#include "formats/svg/coverage_raster.h"
#include "formats/svg/filter_tree.h"
#include "formats/svg/stroke.h"
#include "formats/svg/svg_document.h"
#include "formats/svg/svg_text_style.h"
#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {

enum class TextAnchor : unsigned char { Start, Middle, End };

struct Style {
    // Inherited.
    Paint fill = [] {
        Paint p;
        p.kind = Paint::Kind::Color;
        return p;
    }();
    double fillOpacity = 1;
    FillRule fillRule = FillRule::NonZero;
    Paint stroke;
    double strokeOpacity = 1;
    Length strokeWidth{1, Unit::None};
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double miterLimit = 4;
    std::vector<Length> dashArray;
    Length dashOffset;
    Color color;
    FillRule clipRule = FillRule::NonZero;
    std::string fontFamily = "sans-serif";
    double fontSize = 12; // medium, as resvg and librsvg have it
    int fontWeight = 400;
    bool italic = false;
    TextAnchor textAnchor = TextAnchor::Start;
    double letterSpacing = 0, wordSpacing = 0;
    bool visible = true;
    bool preserveSpace = false;
    TextStyle text; // inherited in part: see there
    std::string markerStart, markerMid, markerEnd;
    bool linearFilters = true; // color-interpolation-filters: linearRGB (or auto) rather than sRGB
    enum class Layer : std::uint8_t { Fill, Stroke, Markers };
    std::array<Layer, 3> paintOrder{Layer::Fill, Layer::Stroke, Layer::Markers};
    // Not inherited.
    bool display = true;
    double opacity = 1;
    std::string clipPath, mask;
    std::string filter; // the filter list as written (url() references and filter functions); empty for none
    Color stopColor;
    double stopOpacity = 1;
    bool overflowVisible = false;
    Color floodColor{0, 0, 0, 255};
    double floodOpacity = 1;
    Color lightingColor{255, 255, 255, 255};
    BlendMode blend = BlendMode::Normal; // mix-blend-mode
    bool isolate = false;                // isolation: isolate
};

// The style of `node` below a parent whose computed style is `parent`.
Style ComputeStyle(const SvgDocument& doc, std::uint32_t node, const Style& parent);

} // namespace wk::qzic::svg
