#include "formats/svg/svg_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "formats/svg/data_url.h"
#include "formats/svg/svg_paint.h"
#include "formats/svg/svg_shapes.h"
#include "formats/svg/svg_style.h"
#include "formats/svg/svg_text.h"

namespace wk::qzic::svg {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Curves are flattened to within this many device pixels.
constexpr double Tolerance = 0.2;

std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

Path RectPath(const Rect& r) {
    Path p;
    p.MoveTo({r.x, r.y});
    p.LineTo({r.x + r.w, r.y});
    p.LineTo({r.x + r.w, r.y + r.h});
    p.LineTo({r.x, r.y + r.h});
    p.Close();
    return p;
}

Transform BoxTransform(const Rect& box) { return Transform{box.w, 0, 0, box.h, box.x, box.y}; }

bool Finite(const Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.e) &&
           std::isfinite(t.f);
}

Rect Union(const Rect& a, bool hasA, const Rect& b) {
    if (!hasA) return b;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Flattened bounds: the curves' own extent, not their control points'.
bool CurveBounds(const Path& path, const Transform& t, Rect& out) {
    Rect coarse;
    if (!Bounds(path, t, coarse)) return false;
    const double tolerance = std::max(coarse.w, coarse.h) / 1000 + 1e-9;
    Extent extent;
    for (const Polyline& line : Flatten(path, t, tolerance))
        for (const Point& p : line.points) extent.Add(p);
    out = extent.rect();
    return !extent.empty();
}

class Renderer {
public:
    Renderer(const SvgDocument& doc, const RenderServices& services, std::int32_t width, std::int32_t height)
        : doc_(doc), services_(services), width_(width), height_(height), shapes_(doc) {}

    void RenderRoot(Canvas& canvas, double vw, double vh) {
        const std::uint32_t root = doc_.root;
        const Style style = ComputeStyle(doc_, root, Style{});
        Transform ctm = Transform::Scaling(canvas.width / vw, canvas.height / vh);
        Viewport vp{vw, vh};
        Transform mapping;
        if (ViewBoxOf(root, vw, vh, mapping, vp)) ctm = ctm * mapping;
        if (!style.display) return;
        RenderWithEffects(root, style, ctm, canvas, [&](Canvas& into) { Children(root, style, ctm, into, vp); });
    }

private:
    struct Viewport {
        double w, h;
    };

    // --- lengths ---------------------------------------------------------------------------

    double Resolve(const Length& l, double reference, double fontSize) const {
        return ToUserUnits(l, reference, fontSize);
    }
    static double Diagonal(const Viewport& vp) { return std::sqrt((vp.w * vp.w + vp.h * vp.h) / 2); }

    double AttrLength(std::uint32_t node, std::string_view name, double reference, double fontSize, double otherwise) const {
        const std::string* v = doc_.Attr(node, name);
        if (!v) return otherwise;
        const std::optional<Length> l = ParseLength(*v);
        return l ? Resolve(*l, reference, fontSize) : otherwise;
    }

    // The mapping of an element's viewBox into a viewport of w × h, with the viewBox as the
    // viewport for percentages; false (nothing changed) without a valid viewBox.
    bool ViewBoxOf(std::uint32_t node, double w, double h, Transform& mapping, Viewport& inner) const {
        const std::string* vb = doc_.Attr(node, "viewBox");
        const std::optional<Rect> box = vb ? ParseViewBox(*vb) : std::nullopt;
        if (!box) return false;
        const std::string* par = doc_.Attr(node, "preserveAspectRatio");
        mapping = ViewBoxTransform(*box, ParseAspectRatio(par ? *par : ""), w, h);
        inner = {box->w, box->h};
        return true;
    }

    // --- traversal -------------------------------------------------------------------------

    template <typename Draw>
    void RenderWithEffects(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, Draw&& draw, const Rect* viewportClip = nullptr) {
        std::optional<std::uint32_t> clip, mask;
        if (!style.clipPath.empty()) {
            clip = Referenced(style.clipPath, "clipPath");
            if (!clip) return; // a clip-path that does not resolve hides the element
        }
        if (!style.mask.empty()) {
            mask = Referenced(style.mask, "mask");
            if (!mask) return;
        }
        if (!style.filter.empty() && !Referenced(style.filter, "filter")) return; // a broken filter hides it
        const bool layer = clip || mask || style.opacity < 1 || viewportClip;
        if (!layer) {
            draw(canvas);
            return;
        }
        if (style.opacity <= 0) return;
        const std::int64_t bytes = std::int64_t{canvas.width} * canvas.height * 4;
        if (layerBytes_ + bytes > services_.limits.maxLayerBytes) {
            draw(canvas); // out of layer memory: drawn without the group effect
            return;
        }
        layerBytes_ += bytes;
        struct Release {
            std::int64_t& total;
            std::int64_t bytes;
            ~Release() { total -= bytes; }
        } release{layerBytes_, bytes};
        Canvas content(canvas.width, canvas.height);
        draw(content);
        std::vector<std::uint8_t> clipCoverage, maskCoverage;
        const IntRect all{0, 0, canvas.width, canvas.height};
        if (clip || viewportClip) {
            clipCoverage.assign(static_cast<std::size_t>(canvas.width) * canvas.height, 255);
            if (viewportClip) Multiply(clipCoverage, Rasterise(Flatten(RectPath(*viewportClip), ctm, Tolerance), FillRule::NonZero, all), all);
            if (clip) {
                Rect box{};
                BoundingBox(node, box);
                if (!ClipCoverage(*clip, ctm, box, clipCoverage)) return;
            }
        }
        if (mask) {
            Rect box{};
            BoundingBox(node, box);
            if (!MaskCoverage(*mask, ctm, box, maskCoverage)) return;
        }
        work_ += 3 * std::int64_t{canvas.width} * canvas.height; // the layer, its clip and its mask
        CompositeLayer(canvas, content, clipCoverage.empty() ? nullptr : &clipCoverage,
                       maskCoverage.empty() ? nullptr : &maskCoverage, style.opacity);
    }

    static void Multiply(std::vector<std::uint8_t>& target, const Coverage& cov, const IntRect& all) {
        for (std::int32_t y = all.y0; y < all.y1; ++y)
            for (std::int32_t x = all.x0; x < all.x1; ++x) {
                std::uint8_t& t = target[static_cast<std::size_t>(y) * all.x1 + x];
                const bool inside = x >= cov.box.x0 && x < cov.box.x1 && y >= cov.box.y0 && y < cov.box.y1;
                const std::uint32_t c = inside ? cov.At(x, y) : 0;
                t = static_cast<std::uint8_t>((t * c + 127) / 255);
            }
    }

    std::optional<std::uint32_t> Referenced(const std::string& id, std::string_view tag) const {
        const std::optional<std::uint32_t> node = doc_.Find(id);
        if (!node || !doc_.IsSvg(*node) || doc_.Tag(*node) != tag) return std::nullopt;
        return node;
    }

    void Children(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
            Element(c, style, ctm, canvas, vp);
    }

    // Every coverage mask filled counts its area, so that many large elements end the drawing
    // before it takes unbounded time.
    void Draw(Canvas& canvas, const Coverage& coverage, const Shader& shader) {
        work_ += std::int64_t{coverage.box.Width()} * coverage.box.Height();
        Fill(canvas, coverage, shader, 1);
    }

    bool Budget() {
        if (drawn_ >= services_.limits.maxDrawnElements || work_ >= services_.limits.maxPixelWork) return false;
        ++drawn_;
        return true;
    }

    // Conditional processing: only requiredFeatures-free, extension-free elements are taken,
    // and systemLanguage matches English.
    bool Conditions(std::uint32_t node) const {
        if (doc_.Attr(node, "requiredExtensions")) return false;
        if (const std::string* lang = doc_.Attr(node, "systemLanguage"))
            return lang->find("en") != std::string::npos;
        return true;
    }

    void Element(std::uint32_t node, const Style& parent, Transform ctm, Canvas& canvas, const Viewport& vp) {
        if (!doc_.IsSvg(node) || !Budget()) return;
        const std::string_view tag = doc_.Tag(node);
        static constexpr std::string_view containers[] = {"g", "a", "switch", "svg", "use"};
        static constexpr std::string_view graphics[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text", "image"};
        const bool container = std::find(std::begin(containers), std::end(containers), tag) != std::end(containers);
        const bool graphic = std::find(std::begin(graphics), std::end(graphics), tag) != std::end(graphics);
        if (!container && !graphic) return;
        const Style style = ComputeStyle(doc_, node, parent);
        if (!style.display) return;
        if (const std::string* t = doc_.Attr(node, "transform")) {
            const std::optional<Transform> m = ParseTransform(*t);
            if (m) ctm = ctm * *m;
        }
        if (!Finite(ctm) || !ctm.Invertible()) return;

        if (tag == "g" || tag == "a") {
            RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) { Children(node, style, ctm, into, vp); });
        } else if (tag == "switch") {
            RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) {
                for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
                    if (!doc_.Node(c).isText && doc_.IsSvg(c) && Conditions(c)) {
                        Element(c, style, ctm, into, vp);
                        break;
                    }
            });
        } else if (tag == "svg") {
            NestedViewport(node, style, ctm, canvas, vp);
        } else if (tag == "use") {
            Use(node, style, ctm, canvas, vp);
        } else if (tag == "text") {
            RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) { Text(node, style, ctm, into, vp); });
        } else if (tag == "image") {
            RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) { Image(node, style, ctm, into, vp); });
        } else {
            const std::optional<Path> path = shapes_.Geometry(node, style, vp.w, vp.h);
            if (!path) return;
            RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) {
                DrawPath(*path, style, ctm, into, vp);
                if (tag == "path" || tag == "line" || tag == "polyline" || tag == "polygon") Markers(*path, style, ctm, into, vp);
            });
        }
    }

    // A nested svg element: a new viewport at (x, y) of its own size (or the size a use gives).
    void NestedViewport(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp,
                        double useWidth = -1, double useHeight = -1) {
        const double x = AttrLength(node, "x", vp.w, style.fontSize, 0);
        const double y = AttrLength(node, "y", vp.h, style.fontSize, 0);
        const double w = useWidth >= 0 ? useWidth : AttrLength(node, "width", vp.w, style.fontSize, vp.w);
        const double h = useHeight >= 0 ? useHeight : AttrLength(node, "height", vp.h, style.fontSize, vp.h);
        InViewport(node, style, ctm * Transform::Translate(x, y), canvas, w, h);
    }

    // The children of a viewport element (svg or symbol) in a new viewport of w × h at the origin
    // of `ctm`, through its viewBox, clipped to it unless its overflow is visible.
    void InViewport(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, double w, double h) {
        if (!(w > 0) || !(h > 0)) return;
        Transform inner = ctm, mapping;
        Viewport innerVp{w, h};
        if (ViewBoxOf(node, w, h, mapping, innerVp)) inner = inner * mapping;
        const Rect clipRect{0, 0, w, h};
        RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) { Children(node, style, inner, into, innerVp); },
                          style.overflowVisible ? nullptr : &clipRect);
    }

    struct ReferenceScope {
        ReferenceScope(std::vector<std::uint32_t>& stack, std::uint32_t node) : stack_(stack) { stack_.push_back(node); }
        ~ReferenceScope() { stack_.pop_back(); }
        std::vector<std::uint32_t>& stack_;
    };

    bool CanEnter(std::uint32_t node) const {
        return refs_.size() < services_.limits.maxReferenceDepth &&
               std::find(refs_.begin(), refs_.end(), node) == refs_.end();
    }

    // Whether `node` lies inside `ancestor` (a use of its own ancestor would never end).
    bool Inside(std::uint32_t node, std::uint32_t ancestor) const {
        for (std::uint32_t n = node; n != XmlNode::None; n = doc_.Node(n).parent)
            if (n == ancestor) return true;
        return false;
    }

    void Use(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        const std::string* href = doc_.Attr(node, "href");
        if (!href) return;
        const std::optional<std::uint32_t> target = doc_.Find(UrlFragment(*href, true));
        if (!target || !doc_.IsSvg(*target) || Inside(node, *target) || !CanEnter(*target)) return;
        const ReferenceScope scope(refs_, *target);
        const double x = AttrLength(node, "x", vp.w, style.fontSize, 0);
        const double y = AttrLength(node, "y", vp.h, style.fontSize, 0);
        const Transform moved = ctm * Transform::Translate(x, y);
        RenderWithEffects(node, style, ctm, canvas, [&](Canvas& into) {
            const std::string_view tag = doc_.Tag(*target);
            if (tag == "symbol") {
                const Style symbolStyle = ComputeStyle(doc_, *target, style);
                if (!symbolStyle.display) return;
                const double w = AttrLength(node, "width", vp.w, style.fontSize, -1);
                const double h = AttrLength(node, "height", vp.h, style.fontSize, -1);
                Transform inner = moved;
                if (const std::string* t = doc_.Attr(*target, "transform"))
                    if (const auto m = ParseTransform(*t)) inner = inner * *m;
                InViewport(*target, symbolStyle, inner, into, w >= 0 ? w : vp.w, h >= 0 ? h : vp.h);
            } else if (tag == "svg") {
                const double w = AttrLength(node, "width", vp.w, style.fontSize, -1);
                const double h = AttrLength(node, "height", vp.h, style.fontSize, -1);
                const Style svgStyle = ComputeStyle(doc_, *target, style);
                if (svgStyle.display) NestedViewport(*target, svgStyle, moved, into, vp, w, h);
            } else {
                Element(*target, style, moved, into, vp);
            }
        });
    }

    // --- painting shapes ---------------------------------------------------------------------

    // The paint of a fill or stroke resolved to a shader; false when nothing is to be drawn.
    bool ResolvePaint(const Paint& paint, const Style& style, double opacity, const Transform& ctm, const Rect& box,
                      bool hasBox, Shader& shader, Canvas& tileStore) {
        switch (paint.kind) {
        case Paint::Kind::None:
            return false;
        case Paint::Kind::Color:
            shader.kind = Shader::Kind::Solid;
            shader.solid = Premultiply(paint.color, opacity);
            return true;
        case Paint::Kind::CurrentColor:
            shader.kind = Shader::Kind::Solid;
            shader.solid = Premultiply(style.color, opacity);
            return true;
        case Paint::Kind::Url:
            break;
        }
        const std::optional<std::uint32_t> server = doc_.Find(paint.url);
        const std::string_view tag = server && doc_.IsSvg(*server) ? doc_.Tag(*server) : std::string_view{};
        bool drawn = false;
        if (tag == "linearGradient" || tag == "radialGradient") {
            const int result = Gradient(*server, opacity, ctm, box, hasBox, shader);
            if (result >= 0) return result > 0;
        } else if (tag == "pattern") {
            if (PatternShader(*server, ctm, box, hasBox, shader, tileStore, drawn)) return drawn;
        }
        if (paint.hasFallback) {
            Paint fallback;
            fallback.kind = paint.fallbackKind;
            fallback.color = paint.fallbackColor;
            return ResolvePaint(fallback, style, opacity, ctm, box, hasBox, shader, tileStore);
        }
        return false;
    }

    // Attributes of a paint server along its href chain, the nearest first.
    std::vector<std::uint32_t> HrefChain(std::uint32_t node) const {
        std::vector<std::uint32_t> chain{node};
        while (chain.size() < 16) {
            const std::string* href = doc_.Attr(chain.back(), "href");
            if (!href) break;
            const std::optional<std::uint32_t> next = doc_.Find(UrlFragment(*href, true));
            if (!next || std::find(chain.begin(), chain.end(), *next) != chain.end()) break;
            const std::string_view tag = doc_.Tag(*next);
            if (tag != "linearGradient" && tag != "radialGradient" && tag != "pattern") break;
            chain.push_back(*next);
        }
        return chain;
    }

    const std::string* ChainAttr(const std::vector<std::uint32_t>& chain, std::string_view name) const {
        for (std::uint32_t n : chain)
            if (const std::string* v = doc_.Attr(n, name)) return v;
        return nullptr;
    }

    // The style of an element as it stands in the tree (for content drawn out of place: stops,
    // clip paths, masks, patterns and markers).
    Style TreeStyle(std::uint32_t node) {
        const auto cached = treeStyles_.find(node);
        if (cached != treeStyles_.end()) return cached->second;
        const std::uint32_t parent = doc_.Node(node).parent;
        const Style parentStyle = parent == XmlNode::None ? Style{} : TreeStyle(parent);
        Style s = ComputeStyle(doc_, node, parentStyle);
        treeStyles_.emplace(node, s);
        return s;
    }

    // 1 drawn, 0 nothing to draw, −1 invalid (the fallback applies).
    int Gradient(std::uint32_t node, double opacity, const Transform& ctm, const Rect& box, bool hasBox, Shader& shader) {
        const std::vector<std::uint32_t> chain = HrefChain(node);
        std::vector<GradientStop> stops;
        for (std::uint32_t n : chain) {
            for (std::uint32_t c = doc_.Node(n).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
                if (!doc_.IsSvg(c) || doc_.Tag(c) != "stop") continue;
                const Style s = TreeStyle(c);
                double offset = 0;
                if (const std::string* o = doc_.Attr(c, "offset")) {
                    std::string_view v = Trim(*o);
                    if (const auto number = ReadNumber(v)) offset = !v.empty() && v.front() == '%' ? *number / 100 : *number;
                }
                offset = std::clamp(offset, 0.0, 1.0);
                if (!stops.empty()) offset = std::max(offset, stops.back().offset);
                Color color = s.stopColor;
                color.a = static_cast<std::uint8_t>(std::lround(color.a * s.stopOpacity));
                stops.push_back({offset, color});
            }
            if (!stops.empty()) break;
        }
        if (stops.empty()) return 0;
        if (stops.size() == 1) {
            shader.kind = Shader::Kind::Solid;
            shader.solid = Premultiply(stops[0].color, opacity);
            return 1;
        }
        const std::string* units = ChainAttr(chain, "gradientUnits");
        const bool userSpace = units && Trim(*units) == "userSpaceOnUse";
        Transform space = ctm;
        Viewport ref{width_ * 1.0, height_ * 1.0};
        if (!userSpace) {
            if (!hasBox || box.w <= 0 || box.h <= 0) return 0;
            space = space * BoxTransform(box);
            ref = {1, 1};
        } else {
            ref = currentViewport_;
        }
        if (const std::string* gt = ChainAttr(chain, "gradientTransform"))
            if (const auto m = ParseTransform(*gt)) space = space * *m;
        if (!space.Invertible()) return 0;
        const std::string* spread = ChainAttr(chain, "spreadMethod");
        shader.spread = !spread ? Spread::Pad : Trim(*spread) == "reflect" ? Spread::Reflect : Trim(*spread) == "repeat" ? Spread::Repeat : Spread::Pad;
        auto length = [&](std::string_view name, double reference, double otherwise) {
            const std::string* v = ChainAttr(chain, name);
            if (!v) return otherwise;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return otherwise;
            if (!userSpace && l->unit == Unit::Percent) return l->value / 100;
            return Resolve(*l, reference, 16);
        };
        const double fullW = userSpace ? ref.w : 1, fullH = userSpace ? ref.h : 1;
        const double diag = userSpace ? Diagonal(ref) : 1;
        if (doc_.Tag(node) == "linearGradient") {
            shader.kind = Shader::Kind::Linear;
            shader.x1 = length("x1", fullW, 0);
            shader.y1 = length("y1", fullH, 0);
            shader.x2 = length("x2", fullW, fullW);
            shader.y2 = length("y2", fullH, 0);
            if (shader.x1 == shader.x2 && shader.y1 == shader.y2) {
                shader.kind = Shader::Kind::Solid;
                shader.solid = Premultiply(stops.back().color, opacity);
                return 1;
            }
        } else {
            shader.kind = Shader::Kind::Radial;
            shader.cx = length("cx", fullW, fullW / 2);
            shader.cy = length("cy", fullH, fullH / 2);
            shader.r = length("r", diag, diag / 2);
            shader.fx = length("fx", fullW, shader.cx);
            shader.fy = length("fy", fullH, shader.cy);
            if (!(shader.r > 0)) {
                shader.kind = Shader::Kind::Solid;
                shader.solid = Premultiply(stops.back().color, opacity);
                return 1;
            }
            // A focus on or outside the end circle is moved just inside it.
            const double dx = shader.fx - shader.cx, dy = shader.fy - shader.cy, d = std::hypot(dx, dy);
            if (d > shader.r * 0.999) {
                shader.fx = shader.cx + dx * shader.r * 0.999 / d;
                shader.fy = shader.cy + dy * shader.r * 0.999 / d;
            }
        }
        shader.toShader = space.Inverse();
        BuildGradientTable(shader, stops, opacity);
        return 1;
    }

    // True when the pattern decided (drawn tells whether anything is to be drawn).
    bool PatternShader(std::uint32_t node, const Transform& ctm, const Rect& box, bool hasBox, Shader& shader,
                       Canvas& tile, bool& drawn) {
        drawn = false;
        const std::vector<std::uint32_t> chain = HrefChain(node);
        const std::string* units = ChainAttr(chain, "patternUnits");
        const bool userSpace = units && Trim(*units) == "userSpaceOnUse";
        const std::string* contentUnits = ChainAttr(chain, "patternContentUnits");
        const bool contentBox = contentUnits && Trim(*contentUnits) == "objectBoundingBox";
        if ((!userSpace || contentBox) && (!hasBox || box.w <= 0 || box.h <= 0)) return true;
        auto number = [&](std::string_view name, double reference, bool fraction) {
            const std::string* v = ChainAttr(chain, name);
            if (!v) return 0.0;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return 0.0;
            if (fraction && l->unit == Unit::Percent) return l->value / 100;
            return Resolve(*l, reference, 16);
        };
        Rect rect{number("x", currentViewport_.w, !userSpace), number("y", currentViewport_.h, !userSpace),
                  number("width", currentViewport_.w, !userSpace), number("height", currentViewport_.h, !userSpace)};
        if (!userSpace) rect = {box.x + rect.x * box.w, box.y + rect.y * box.h, rect.w * box.w, rect.h * box.h};
        if (!(rect.w > 0) || !(rect.h > 0)) return true;
        Transform space = ctm;
        if (const std::string* pt = ChainAttr(chain, "patternTransform"))
            if (const auto m = ParseTransform(*pt)) space = space * *m;
        if (!space.Invertible() || !Finite(space)) return true;
        // Content: the first in the chain with children.
        std::uint32_t content = node;
        for (std::uint32_t n : chain) {
            bool has = false;
            for (std::uint32_t c = doc_.Node(n).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) has |= !doc_.Node(c).isText;
            if (has) {
                content = n;
                break;
            }
        }
        if (!CanEnter(content) || work_ >= services_.limits.maxPixelWork) return true;
        const double sx = std::hypot(space.a, space.b), sy = std::hypot(space.c, space.d);
        double tw = std::ceil(rect.w * sx), th = std::ceil(rect.h * sy);
        tw = std::clamp(tw, 1.0, 4096.0);
        th = std::clamp(th, 1.0, 4096.0);
        if (tw * th > static_cast<double>(services_.limits.maxPixels)) return true;
        work_ += static_cast<std::int64_t>(tw * th); // a tile is made again for every element it fills
        tile = Canvas(static_cast<std::int32_t>(tw), static_cast<std::int32_t>(th));
        Transform inner = Transform::Scaling(tw / rect.w, th / rect.h);
        Viewport innerVp = currentViewport_;
        if (const std::string* vb = ChainAttr(chain, "viewBox"); vb && ParseViewBox(*vb)) {
            const Rect vbox = *ParseViewBox(*vb);
            const std::string* par = ChainAttr(chain, "preserveAspectRatio");
            inner = inner * ViewBoxTransform(vbox, ParseAspectRatio(par ? *par : ""), rect.w, rect.h);
            innerVp = {vbox.w, vbox.h};
        } else if (contentBox) {
            inner = inner * Transform::Translate(box.x - rect.x, box.y - rect.y) * Transform::Scaling(box.w, box.h);
        } else {
            inner = inner * Transform::Translate(-rect.x, -rect.y);
        }
        {
            const ReferenceScope scope(refs_, content);
            const Style style = TreeStyle(content);
            const Viewport saved = currentViewport_;
            currentViewport_ = innerVp;
            // Clips, masks and coverage inside the tile are the tile's size.
            const std::int32_t width = width_, height = height_;
            width_ = tile.width;
            height_ = tile.height;
            Children(content, style, inner, tile, innerVp);
            width_ = width;
            height_ = height;
            currentViewport_ = saved;
        }
        shader.kind = Shader::Kind::Tile;
        shader.image = &tile;
        shader.toShader = Transform::Scaling(tw / rect.w, th / rect.h) * Transform::Translate(-rect.x, -rect.y) * space.Inverse();
        drawn = true;
        return true;
    }

    StrokeStyle StrokeOf(const Style& style, const Viewport& vp) const {
        StrokeStyle s;
        s.width = Resolve(style.strokeWidth, Diagonal(vp), style.fontSize);
        s.cap = style.lineCap;
        s.join = style.lineJoin;
        s.miterLimit = style.miterLimit;
        double total = 0;
        for (const Length& l : style.dashArray) {
            s.dashes.push_back(Resolve(l, Diagonal(vp), style.fontSize));
            total += s.dashes.back();
        }
        if (s.dashes.size() % 2 == 1) s.dashes.insert(s.dashes.end(), s.dashes.begin(), s.dashes.end());
        if (!(total > 0) || !std::isfinite(total)) s.dashes.clear();
        s.dashOffset = Resolve(style.dashOffset, Diagonal(vp), style.fontSize);
        return s;
    }

    IntRect All() const { return {0, 0, width_, height_}; }

    void DrawPath(const Path& path, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        if (!style.visible || path.Empty()) return;
        Rect box{};
        const bool hasBox = CurveBounds(path, Transform{}, box);
        FillAndStroke(path, style, ctm, canvas, vp, box, hasBox);
    }

    // The path filled, then stroked, with the paints of `style`; paint servers in bounding-box
    // units take `box`.
    void FillAndStroke(const Path& path, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp,
                       const Rect& box, bool hasBox) {
        const Viewport saved = currentViewport_;
        currentViewport_ = vp;
        Shader shader;
        Canvas tile;
        if (ResolvePaint(style.fill, style, style.fillOpacity, ctm, box, hasBox, shader, tile))
            Draw(canvas, Rasterise(Flatten(path, ctm, Tolerance), style.fillRule, All()), shader);
        Shader strokeShader;
        Canvas strokeTile;
        const StrokeStyle stroke = StrokeOf(style, vp);
        if (stroke.width > 0 && ResolvePaint(style.stroke, style, style.strokeOpacity, ctm, box, hasBox, strokeShader, strokeTile)) {
            // Outlined in user space, where the width is, to the device tolerance.
            const double tolerance = Tolerance / std::max(ctm.MaxScale(), 1e-9);
            std::vector<Polyline> lines = Flatten(path, Transform{}, tolerance);
            if (!stroke.dashes.empty()) lines = Dash(lines, stroke.dashes, stroke.dashOffset, services_.limits.maxDashPieces);
            std::vector<Polyline> outline = StrokeOutline(lines, stroke, tolerance);
            for (Polyline& p : outline) {
                work_ += static_cast<std::int64_t>(p.points.size()); // edges cost as pixels do
                for (Point& q : p.points) q = ctm.Apply(q);
            }
            Draw(canvas, Rasterise(outline, FillRule::NonZero, All()), strokeShader);
        }
        currentViewport_ = saved;
    }

    // --- markers ---------------------------------------------------------------------------

    struct Vertex {
        Point at;
        double angle; // degrees
    };

    static std::vector<Vertex> Vertices(const Path& path) {
        // Each vertex with its incoming and outgoing directions.
        struct Raw {
            Point at, in, out;
            bool hasIn = false, hasOut = false;
        };
        std::vector<Raw> raw;
        std::size_t pi = 0;
        Point current{}, start{};
        std::size_t startIndex = 0;
        for (const Verb v : path.verbs) {
            switch (v) {
            case Verb::Move:
                current = start = path.points[pi++];
                startIndex = raw.size();
                raw.push_back({current, {}, {}});
                break;
            case Verb::Line: {
                const Point p = path.points[pi++];
                if (!raw.empty()) {
                    raw.back().out = p - current;
                    raw.back().hasOut = true;
                }
                raw.push_back({p, p - current, {}, true, false});
                current = p;
                break;
            }
            case Verb::Cubic: {
                const Point c1 = path.points[pi], c2 = path.points[pi + 1], p = path.points[pi + 2];
                pi += 3;
                Point outDir = c1 - current;
                if (Norm(outDir) < 1e-12) outDir = c2 - current;
                if (Norm(outDir) < 1e-12) outDir = p - current;
                Point inDir = p - c2;
                if (Norm(inDir) < 1e-12) inDir = p - c1;
                if (Norm(inDir) < 1e-12) inDir = p - current;
                if (!raw.empty()) {
                    raw.back().out = outDir;
                    raw.back().hasOut = true;
                }
                raw.push_back({p, inDir, {}, true, false});
                current = p;
                break;
            }
            case Verb::Close: {
                if (raw.empty()) break;
                const Point d = start - current;
                if (Norm(d) > 1e-12) {
                    raw.back().out = d;
                    raw.back().hasOut = true;
                    raw.push_back({start, d, {}, true, false});
                }
                // The closing vertex continues into the subpath's first segment.
                if (startIndex < raw.size() && raw[startIndex].hasOut) {
                    raw.back().out = raw[startIndex].out;
                    raw.back().hasOut = true;
                    raw[startIndex].in = raw.back().in;
                    raw[startIndex].hasIn = true;
                }
                current = start;
                break;
            }
            }
        }
        std::vector<Vertex> out;
        out.reserve(raw.size());
        for (const Raw& r : raw) {
            double angle = 0;
            const double ai = std::atan2(r.in.y, r.in.x), ao = std::atan2(r.out.y, r.out.x);
            if (r.hasIn && r.hasOut) {
                double diff = ao - ai;
                while (diff > Pi) diff -= 2 * Pi;
                while (diff < -Pi) diff += 2 * Pi;
                angle = ai + diff / 2;
            } else if (r.hasIn) {
                angle = ai;
            } else if (r.hasOut) {
                angle = ao;
            }
            out.push_back({r.at, angle * 180 / Pi});
        }
        return out;
    }

    void Markers(const Path& path, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        if (style.markerStart.empty() && style.markerMid.empty() && style.markerEnd.empty()) return;
        const std::vector<Vertex> vertices = Vertices(path);
        if (vertices.empty()) return;
        const double strokeWidth = Resolve(style.strokeWidth, Diagonal(vp), style.fontSize);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const bool first = i == 0, last = i + 1 == vertices.size();
            const std::string& id = first ? style.markerStart : last ? style.markerEnd : style.markerMid;
            if (!id.empty()) Marker(id, vertices[i], first, strokeWidth, ctm, canvas);
        }
    }

    void Marker(const std::string& id, const Vertex& vertex, bool first, double strokeWidth, const Transform& ctm,
                Canvas& canvas) {
        const std::optional<std::uint32_t> node = Referenced(id, "marker");
        if (!node || !CanEnter(*node) || !Budget()) return;
        const Style style = TreeStyle(*node);
        const double mw = AttrLength(*node, "markerWidth", currentViewport_.w, style.fontSize, 3);
        const double mh = AttrLength(*node, "markerHeight", currentViewport_.h, style.fontSize, 3);
        if (!(mw > 0) || !(mh > 0)) return;
        double angle = 0;
        if (const std::string* orient = doc_.Attr(*node, "orient")) {
            const std::string_view o = Trim(*orient);
            if (o == "auto") angle = vertex.angle;
            else if (o == "auto-start-reverse") angle = first ? vertex.angle + 180 : vertex.angle;
            else {
                std::string_view v = o;
                if (const auto n = ReadNumber(v)) angle = *n;
            }
        }
        const std::string* units = doc_.Attr(*node, "markerUnits");
        const double scale = units && Trim(*units) == "userSpaceOnUse" ? 1 : strokeWidth;
        Transform m = ctm * Transform::Translate(vertex.at.x, vertex.at.y) * Transform::Rotate(angle) * Transform::Scaling(scale, scale);
        Transform content;
        Viewport vp{mw, mh};
        ViewBoxOf(*node, mw, mh, content, vp);
        const double refX = AttrLength(*node, "refX", vp.w, style.fontSize, 0);
        const double refY = AttrLength(*node, "refY", vp.h, style.fontSize, 0);
        const Point ref = content.Apply({refX, refY});
        m = m * Transform::Translate(-ref.x, -ref.y);
        if (!m.Invertible() || !Finite(m)) return;
        const ReferenceScope scope(refs_, *node);
        const Rect clipRect{0, 0, mw, mh};
        Style markerStyle = style;
        markerStyle.opacity = 1;
        markerStyle.clipPath.clear();
        markerStyle.mask.clear();
        markerStyle.filter.clear();
        RenderWithEffects(*node, markerStyle, m, canvas, [&](Canvas& into) { Children(*node, style, m * content, into, vp); },
                          style.overflowVisible ? nullptr : &clipRect);
    }

    // --- clipping and masking ----------------------------------------------------------------

    // Multiplies `coverage` by the clip path's; false when it makes everything invisible.
    bool ClipCoverage(std::uint32_t clip, const Transform& ctm, const Rect& box, std::vector<std::uint8_t>& coverage) {
        if (!CanEnter(clip)) return false;
        const ReferenceScope scope(refs_, clip);
        Transform space = ctm;
        if (const std::string* t = doc_.Attr(clip, "transform"))
            if (const auto m = ParseTransform(*t)) space = space * *m;
        const std::string* units = doc_.Attr(clip, "clipPathUnits");
        if (units && Trim(*units) == "objectBoundingBox") {
            if (!(box.w > 0) || !(box.h > 0)) return false;
            space = space * BoxTransform(box);
        }
        const std::size_t n = static_cast<std::size_t>(width_) * height_;
        // The union of the children, each with its own clip rule and transform.
        work_ += static_cast<std::int64_t>(n);
        std::vector<std::uint8_t> shape(n, 0);
        const Style clipStyle = TreeStyle(clip);
        for (std::uint32_t c = doc_.Node(clip).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
            ClipChild(c, clipStyle, space, shape);
        if (const std::string* own = doc_.Property(clip, "clip-path")) {
            const std::string id = UrlFragment(*own);
            if (const auto nested = Referenced(id, "clipPath"))
                if (!ClipCoverage(*nested, ctm, box, shape)) return false;
        }
        for (std::size_t i = 0; i < n; ++i) coverage[i] = static_cast<std::uint8_t>((coverage[i] * shape[i] + 127) / 255);
        return true;
    }

    void ClipChild(std::uint32_t node, const Style& parent, Transform space, std::vector<std::uint8_t>& shape) {
        if (!doc_.IsSvg(node) || doc_.Node(node).isText || !Budget()) return;
        std::string_view tag = doc_.Tag(node);
        Style style = ComputeStyle(doc_, node, parent);
        if (!style.display || !style.visible) return;
        if (const std::string* t = doc_.Attr(node, "transform"))
            if (const auto m = ParseTransform(*t)) space = space * *m;
        std::uint32_t shapeNode = node;
        if (tag == "use") {
            const std::string* href = doc_.Attr(node, "href");
            const std::optional<std::uint32_t> target = href ? doc_.Find(UrlFragment(*href, true)) : std::nullopt;
            if (!target || !doc_.IsSvg(*target) || !CanEnter(*target)) return;
            space = space * Transform::Translate(AttrLength(node, "x", currentViewport_.w, style.fontSize, 0),
                                                 AttrLength(node, "y", currentViewport_.h, style.fontSize, 0));
            shapeNode = *target;
            tag = doc_.Tag(shapeNode);
            style = ComputeStyle(doc_, shapeNode, style);
            if (!style.display) return;
            if (const std::string* t = doc_.Attr(shapeNode, "transform"))
                if (const auto m = ParseTransform(*t)) space = space * *m;
        }
        Path path;
        if (tag == "text") {
            path = TextPath(shapeNode, style, currentViewport_).path;
        } else if (const auto geometry = shapes_.Geometry(shapeNode, style, currentViewport_.w, currentViewport_.h)) {
            path = *geometry;
        } else {
            return;
        }
        const IntRect all = All();
        const Coverage cov = Rasterise(Flatten(path, space, Tolerance), style.clipRule, all);
        std::vector<std::uint8_t> piece;
        const std::vector<std::uint8_t>* use = nullptr;
        if (!style.clipPath.empty()) {
            if (const auto nested = Referenced(style.clipPath, "clipPath")) {
                piece.assign(shape.size(), 0);
                for (std::int32_t y = cov.box.y0; y < cov.box.y1; ++y)
                    for (std::int32_t x = cov.box.x0; x < cov.box.x1; ++x) piece[static_cast<std::size_t>(y) * width_ + x] = cov.At(x, y);
                Rect box{};
                CurveBounds(path, Transform{}, box);
                if (!ClipCoverage(*nested, space, box, piece)) return;
                use = &piece;
            }
        }
        for (std::int32_t y = cov.box.y0; y < cov.box.y1; ++y)
            for (std::int32_t x = cov.box.x0; x < cov.box.x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
                const std::uint32_t c = use ? (*use)[i] : cov.At(x, y);
                shape[i] = static_cast<std::uint8_t>(shape[i] + (c * (255 - shape[i]) + 127) / 255);
            }
    }

    bool MaskCoverage(std::uint32_t mask, const Transform& ctm, const Rect& box, std::vector<std::uint8_t>& out) {
        if (!CanEnter(mask)) return false;
        const std::int64_t bytes = std::int64_t{width_} * height_ * 4;
        if (layerBytes_ + bytes > services_.limits.maxLayerBytes) return false;
        const ReferenceScope scope(refs_, mask);
        const std::string* units = doc_.Attr(mask, "maskUnits");
        const bool userSpace = units && Trim(*units) == "userSpaceOnUse";
        const std::string* contentUnits = doc_.Attr(mask, "maskContentUnits");
        const bool contentBox = contentUnits && Trim(*contentUnits) == "objectBoundingBox";
        if ((!userSpace || contentBox) && (!(box.w > 0) || !(box.h > 0))) return false;
        auto coordinate = [&](std::string_view name, double reference, double otherwise) {
            const std::string* v = doc_.Attr(mask, name);
            if (!v) return otherwise;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return otherwise;
            if (!userSpace && l->unit == Unit::Percent) return l->value / 100;
            return Resolve(*l, reference, 16);
        };
        Rect region{coordinate("x", currentViewport_.w, userSpace ? -0.1 * currentViewport_.w : -0.1),
                    coordinate("y", currentViewport_.h, userSpace ? -0.1 * currentViewport_.h : -0.1),
                    coordinate("width", currentViewport_.w, userSpace ? 1.2 * currentViewport_.w : 1.2),
                    coordinate("height", currentViewport_.h, userSpace ? 1.2 * currentViewport_.h : 1.2)};
        if (!userSpace) region = {box.x + region.x * box.w, box.y + region.y * box.h, region.w * box.w, region.h * box.h};
        if (!(region.w > 0) || !(region.h > 0)) return false;
        layerBytes_ += bytes;
        work_ += 2 * std::int64_t{width_} * height_;
        Canvas content(width_, height_);
        const Style style = TreeStyle(mask);
        const Transform space = contentBox ? ctm * BoxTransform(box) : ctm;
        Children(mask, style, space, content, currentViewport_);
        layerBytes_ -= bytes;
        const IntRect all = All();
        std::vector<std::uint8_t> regionCoverage(static_cast<std::size_t>(width_) * height_, 255);
        Multiply(regionCoverage, Rasterise(Flatten(RectPath(region), ctm, Tolerance), FillRule::NonZero, all), all);
        out.assign(regionCoverage.size(), 0);
        // Luminance of the premultiplied colour: the linear-RGB coefficients of SVG 1.1 14.4
        // applied to the sRGB values, as other renderers do.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t* p = content.pixels.data() + i * 4;
            const double lum = 0.0721 * p[0] + 0.7154 * p[1] + 0.2125 * p[2];
            out[i] = static_cast<std::uint8_t>(std::clamp(lum * regionCoverage[i] / 255 + 0.5, 0.0, 255.0));
        }
        if (const std::string* own = doc_.Property(mask, "mask")) {
            const std::string id = UrlFragment(*own);
            if (const auto nested = Referenced(id, "mask")) {
                std::vector<std::uint8_t> inner;
                if (!MaskCoverage(*nested, ctm, box, inner)) return false;
                for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>((out[i] * inner[i] + 127) / 255);
            }
        }
        return true;
    }

    // --- bounding boxes ----------------------------------------------------------------------

    // The element's bounding box in its own user space.
    bool BoundingBox(std::uint32_t node, Rect& out) { return Box(node, TreeStyle(node), Transform{}, out, 0); }

    // The bounding box of `node` drawn in `style`, in the space that `toUser` maps it into.
    bool Box(std::uint32_t node, const Style& style, const Transform& toUser, Rect& out, int depth) {
        if (depth > 32 || !doc_.IsSvg(node)) return false;
        const std::string_view tag = doc_.Tag(node);
        if (tag == "text") {
            const TextLayout layout = TextPath(node, style, currentViewport_);
            return CurveBounds(layout.path, toUser, out);
        }
        if (const auto path = shapes_.Geometry(node, style, currentViewport_.w, currentViewport_.h))
            return CurveBounds(*path, toUser, out);
        if (tag == "image") {
            const Rect r{AttrLength(node, "x", currentViewport_.w, 16, 0), AttrLength(node, "y", currentViewport_.h, 16, 0),
                         AttrLength(node, "width", currentViewport_.w, 16, 0), AttrLength(node, "height", currentViewport_.h, 16, 0)};
            return CurveBounds(RectPath(r), toUser, out);
        }
        std::uint32_t from = node;
        Transform inner = toUser;
        if (tag == "use") {
            const std::string* href = doc_.Attr(node, "href");
            const std::optional<std::uint32_t> target = href ? doc_.Find(UrlFragment(*href, true)) : std::nullopt;
            if (!target || Inside(node, *target)) return false;
            inner = inner * Transform::Translate(AttrLength(node, "x", currentViewport_.w, 16, 0), AttrLength(node, "y", currentViewport_.h, 16, 0));
            Transform t = inner;
            if (const std::string* tr = doc_.Attr(*target, "transform"))
                if (const auto m = ParseTransform(*tr)) t = t * *m;
            if (doc_.Tag(*target) != "symbol") return Box(*target, ComputeStyle(doc_, *target, style), t, out, depth + 1);
            from = *target;
        } else if (tag != "g" && tag != "a" && tag != "svg" && tag != "switch") {
            return false;
        }
        bool any = false;
        for (std::uint32_t c = doc_.Node(from).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            if (doc_.Node(c).isText || !doc_.IsSvg(c)) continue;
            const Style cs = ComputeStyle(doc_, c, style);
            if (!cs.display) continue;
            Transform t = inner;
            if (const std::string* tr = doc_.Attr(c, "transform"))
                if (const auto m = ParseTransform(*tr)) t = t * *m;
            Rect r;
            if (Box(c, cs, t, r, depth + 1)) {
                out = Union(out, any, r);
                any = true;
            }
        }
        return any;
    }

    // --- text --------------------------------------------------------------------------------

    TextLayout TextPath(std::uint32_t node, const Style& style, const Viewport& vp) {
        return LayoutText(doc_, node, style, vp.w, vp.h, services_.shaper);
    }

    void Text(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        const TextLayout layout = TextPath(node, style, vp);
        Rect box{};
        CurveBounds(layout.path, Transform{}, box);
        // Runs in their own styles, over the whole text's bounding box for gradients.
        for (const TextRun& run : layout.runs)
            if (run.style.visible && !run.path.Empty()) FillAndStroke(run.path, run.style, ctm, canvas, vp, box, true);
    }

    // --- images ------------------------------------------------------------------------------

    void Image(std::uint32_t node, const Style& style, const Transform& ctm, Canvas& canvas, const Viewport& vp) {
        if (!style.visible) return;
        const std::string* href = doc_.Attr(node, "href");
        if (!href) return;
        const std::optional<DataUrl> data = ParseDataUrl(*href);
        if (!data) return; // only embedded data: nothing is fetched
        Canvas picture;
        if (!DecodeEmbedded(*data, picture)) return;
        const double x = AttrLength(node, "x", vp.w, style.fontSize, 0);
        const double y = AttrLength(node, "y", vp.h, style.fontSize, 0);
        const double w = AttrLength(node, "width", vp.w, style.fontSize, picture.width);
        const double h = AttrLength(node, "height", vp.h, style.fontSize, picture.height);
        if (!(w > 0) || !(h > 0)) return;
        const std::string* par = doc_.Attr(node, "preserveAspectRatio");
        const AspectRatio ratio = ParseAspectRatio(par ? *par : "");
        const Transform place = ctm * Transform::Translate(x, y) *
                                ViewBoxTransform({0, 0, 1.0 * picture.width, 1.0 * picture.height}, ratio, w, h);
        if (!place.Invertible() || !Finite(place)) return;
        const IntRect all = All();
        Coverage cov = Rasterise(Flatten(RectPath({0, 0, 1.0 * picture.width, 1.0 * picture.height}), place, Tolerance),
                                 FillRule::NonZero, all);
        if (ratio.slice) {
            const Coverage view = Rasterise(Flatten(RectPath({x, y, w, h}), ctm, Tolerance), FillRule::NonZero, all);
            for (std::int32_t py = cov.box.y0; py < cov.box.y1; ++py)
                for (std::int32_t px = cov.box.x0; px < cov.box.x1; ++px) {
                    std::uint8_t& c = cov.alpha[static_cast<std::size_t>(py - cov.box.y0) * cov.box.Width() + (px - cov.box.x0)];
                    const bool inside = px >= view.box.x0 && px < view.box.x1 && py >= view.box.y0 && py < view.box.y1;
                    c = static_cast<std::uint8_t>((c * (inside ? view.At(px, py) : 0) + 127) / 255);
                }
        }
        Shader shader;
        shader.kind = Shader::Kind::Image;
        shader.image = &picture;
        shader.toShader = place.Inverse();
        Draw(canvas, cov, shader);
    }

    bool DecodeEmbedded(const DataUrl& data, Canvas& picture) {
        if (data.mime == "image/svg+xml") return NestedSvg(data.bytes, picture);
        if (!services_.images) return false;
        DecodedImage decoded;
        if (!services_.images->Decode(data.bytes, decoded)) return false;
        const std::int64_t pixels = std::int64_t{decoded.width} * decoded.height;
        if (decoded.width <= 0 || decoded.height <= 0 || pixels > services_.limits.maxPixels ||
            decoded.bgra.size() < static_cast<std::size_t>(pixels) * 4)
            return false;
        picture = Canvas(decoded.width, decoded.height);
        for (std::size_t i = 0; i < static_cast<std::size_t>(pixels); ++i) {
            const std::uint8_t* s = decoded.bgra.data() + i * 4;
            std::uint8_t* d = picture.pixels.data() + i * 4;
            const std::uint32_t a = s[3];
            d[0] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
            d[1] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
            d[2] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
            d[3] = static_cast<std::uint8_t>(a);
        }
        return true;
    }

    // An SVG image inside an SVG image is drawn at its intrinsic size, once: no deeper.
    bool NestedSvg(const std::vector<std::uint8_t>& bytes, Canvas& picture) {
        if (nestedDocument_) return false;
        const std::optional<SvgDocument> inner = ParseSvgDocument(bytes);
        if (!inner) return false;
        const Rect size = IntrinsicSize(*inner);
        const double w = std::ceil(size.w), h = std::ceil(size.h);
        if (!(w >= 1) || !(h >= 1) || w * h > static_cast<double>(services_.limits.maxPixels) || w > 16384 || h > 16384) return false;
        picture = Canvas(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
        RenderServices services = services_;
        Renderer nested(*inner, services, picture.width, picture.height);
        nested.nestedDocument_ = true;
        nested.RenderRoot(picture, size.w, size.h);
        return true;
    }

    const SvgDocument& doc_;
    const RenderServices& services_;
    std::int32_t width_, height_; // of the canvas being drawn into
    ShapeBuilder shapes_;
    std::int64_t layerBytes_ = 0;
    std::size_t drawn_ = 0;
    std::int64_t work_ = 0; // pixels covered and composited so far
    std::vector<std::uint32_t> refs_;
    std::unordered_map<std::uint32_t, Style> treeStyles_;
    Viewport currentViewport_{100, 100};
    bool nestedDocument_ = false;
};

} // namespace

Rect IntrinsicSize(const SvgDocument& doc) {
    const std::uint32_t root = doc.root;
    std::optional<Rect> viewBox;
    if (const std::string* vb = doc.Attr(root, "viewBox")) viewBox = ParseViewBox(*vb);
    auto length = [&](std::string_view name) -> std::optional<double> {
        const std::string* v = doc.Attr(root, name);
        if (!v) return std::nullopt;
        const std::optional<Length> l = ParseLength(*v);
        if (!l || l->unit == Unit::Percent || !(l->value > 0)) return std::nullopt;
        return ToUserUnits(*l, 0, 16); // the initial font size; percentages were refused above
    };
    std::optional<double> w = length("width"), h = length("height");
    if (viewBox) {
        if (!w && !h) {
            w = viewBox->w;
            h = viewBox->h;
        } else if (!w) {
            w = *h * viewBox->w / viewBox->h;
        } else if (!h) {
            h = *w * viewBox->h / viewBox->w;
        }
    }
    return {0, 0, w.value_or(100), h.value_or(100)};
}

void RenderDocument(const SvgDocument& doc, double viewportWidth, double viewportHeight, Canvas& target,
                    const RenderServices& services) {
    if (target.width <= 0 || target.height <= 0 || !(viewportWidth > 0) || !(viewportHeight > 0)) return;
    if (std::int64_t{target.width} * target.height > services.limits.maxPixels) return;
    Renderer renderer(doc, services, target.width, target.height);
    renderer.RenderRoot(target, viewportWidth, viewportHeight);
}

} // namespace wk::qzic::svg
