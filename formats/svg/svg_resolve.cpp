/*
 * Turns a parsed document into a render tree in which styles, units, references and paints are
 * settled, so that drawing need not look at the document again. The walk goes down from the root,
 * passing the parent's style and the current viewport, and collects nodes in painting order;
 * clips, masks, patterns, markers and filters are resolved when an element refers to them. Content
 * reached by reference goes on a stack that stops cycles and limits depth, and shared counters end
 * the work when the element or point budget is spent. Finished patterns, gradients and tree styles
 * are cached for the life of the resolver.
 */
#include "formats/svg/svg_resolve.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "formats/svg/data_url.h"
#include "formats/svg/svg_draw.h"
#include "formats/svg/svg_filter_resolve.h"
#include "formats/svg/svg_shapes.h"
#include "formats/svg/svg_style.h"
#include "formats/svg/svg_text.h"
#include "formats/svg/tree_geometry.h"

namespace wk::qzic::svg {

namespace {

// Maps the unit square onto the box: with x = 10 and w = 40, 0.5 lands on 30. A box without width
// or height gives a matrix with no inverse, so callers rule that out first.
Transform BoxTransform(const Rect& box) { return Transform{box.w, 0, 0, box.h, box.x, box.y}; }

Rect Union(const Rect& a, bool hasA, const Rect& b) {
    // Without this an unset `a` would count as a box at the origin and stretch the union to (0,
    // 0).
    if (!hasA) return b;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The size that percentages refer to. It has no position, because the transforms of the groups
// carry that.
struct Viewport {
    double w, h;
};

// Compared exactly: a nearly identical transform merely keeps its group, which costs a node but
// changes nothing in the picture.
bool IsIdentity(const Transform& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == 0 && t.f == 0; }

// A group that only groups is spliced into its parent's children.
void Emit(RenderGroup&& g, std::vector<RenderNode>& out) {
    // Opacity, clips, masks and the like apply to the children as one picture, so a group with
    // effects must stay whole. A plain group without children vanishes here.
    if (!g.HasEffects() && IsIdentity(g.transform)) {
        for (RenderNode& c : g.children) out.push_back(std::move(c));
        return;
    }
    out.push_back(RenderNode{std::move(g)});
}

// Holds the state of one walk over one document. Style and viewport travel as parameters; the
// reference stack, the context paints and the budgets are members, because they must follow the
// walk through nested references as well.
class Resolver {
public:
    Resolver(const SvgDocument& doc, const RenderServices& services, bool nestedImage)
        : doc_(doc), services_(services), shapes_(doc), nestedImage_(nestedImage) {}

    RenderTree Root(double vw, double vh) {
        RenderTree tree;
        const std::uint32_t root = doc_.root;
        // The root has no parent to inherit from, so it starts from the initial style.
        const Style style = ComputeStyle(doc_, root, Style{});
        if (!style.display) return tree;
        const Viewport outer{vw, vh};
        Viewport vp = outer;
        Transform mapping;
        // Without a valid viewBox the mapping stays the identity and `vp` the outer viewport. With
        // one, percentages in the root's children refer to the viewBox's size.
        ViewBoxOf(root, vw, vh, mapping, vp);
        RenderGroup g;
        g.transform = mapping;
        // A root hidden by its own clip, mask, filter or opacity gives an empty tree.
        if (!Effects(root, style, vp, g)) return tree;
        Children(root, style, vp, g.children);
        tree.root = std::move(g);
        return tree;
    }

private:
    // --- lengths ---------------------------------------------------------------------------

    static double Diagonal(const Viewport& vp) { return std::sqrt((vp.w * vp.w + vp.h * vp.h) / 2); }

    // `reference` is the length that 100% stands for: a width of 50% in a viewport 200 wide gives
    // 100. A value that does not parse is treated like a missing attribute.
    double AttrLength(std::uint32_t node, std::string_view name, double reference, double fontSize, double otherwise) const {
        const std::string* v = doc_.Attr(node, name);
        if (!v) return otherwise;
        const std::optional<Length> l = ParseLength(*v);
        return l ? ToUserUnits(*l, reference, fontSize) : otherwise;
    }

    // The mapping of an element's viewBox into a viewport of w × h, with the viewBox as the
    // viewport for percentages; false (nothing changed) without a valid viewBox.
    bool ViewBoxOf(std::uint32_t node, double w, double h, Transform& mapping, Viewport& inner) const {
        const std::string* vb = doc_.Attr(node, "viewBox");
        const std::optional<Rect> box = vb ? ParseViewBox(*vb) : std::nullopt;
        if (!box) return false;
        const std::string* par = doc_.Attr(node, "preserveAspectRatio");
        mapping = ViewBoxTransform(*box, ParseAspectRatio(par ? *par : ""), w, h);
        // A child 50% wide under a viewBox of 24 × 24 is 12 units wide, however large the viewport
        // is on the outside.
        inner = {box->w, box->h};
        return true;
    }

    // --- budgets and references ------------------------------------------------------------

    bool Budget() {
        // Tested before an element is taken, so a single long path can go past the point limit,
        // but nothing more is let in after it. Elements refused here are left out, and what was
        // resolved before them stays in the tree.
        if (drawn_ >= services_.limits.maxDrawnElements || points_ >= services_.limits.maxTreePoints) return false;
        ++drawn_;
        return true;
    }

    // Points are counted once, when the path is stored. The shared pointer lets Shape and Text
    // copy a painted path for a different paint order without storing its points again.
    std::shared_ptr<const Path> Keep(Path path) {
        points_ += path.points.size();
        return std::make_shared<const Path>(std::move(path));
    }

    // Keeps an element on the reference stack for the length of a block, and takes it off on early
    // returns too. Callers ask CanEnter first. Copying is ruled out because a copy would pop a
    // second entry.
    struct ReferenceScope {
        ReferenceScope(std::vector<std::uint32_t>& stack, std::uint32_t node) : stack_(stack) { stack_.push_back(node); }
        ~ReferenceScope() { stack_.pop_back(); }
        ReferenceScope(const ReferenceScope&) = delete;
        ReferenceScope& operator=(const ReferenceScope&) = delete;
        std::vector<std::uint32_t>& stack_;
    };

    // Refuses an element that is already being resolved further out, such as a pattern whose
    // content is filled with that same pattern, and limits chains of different elements, whose
    // cost can multiply at every level.
    bool CanEnter(std::uint32_t node) const {
        return refs_.size() < services_.limits.maxReferenceDepth &&
               std::find(refs_.begin(), refs_.end(), node) == refs_.end();
    }

    // Whether `node` lies inside `ancestor` (a use of its own ancestor would never end).
    bool Inside(std::uint32_t node, std::uint32_t ancestor) const {
        // The walk starts at `node` itself, so a use that refers to itself counts as inside its
        // target as well.
        for (std::uint32_t n = node; n != XmlNode::None; n = doc_.Node(n).parent)
            if (n == ancestor) return true;
        return false;
    }

    // A missing id, a foreign element and a wrong tag all give the same empty answer. Where the
    // difference matters, as in Effects, the caller looks the id up first.
    std::optional<std::uint32_t> Referenced(const std::string& id, std::string_view tag) const {
        const std::optional<std::uint32_t> node = doc_.Find(id);
        if (!node || !doc_.IsSvg(*node) || doc_.Tag(*node) != tag) return std::nullopt;
        return node;
    }

    std::optional<std::uint32_t> UseTarget(std::uint32_t use) const {
        const std::string* href = doc_.Attr(use, "href");
        return href ? doc_.Find(UrlFragment(*href, true)) : std::nullopt;
    }

    std::optional<Transform> OwnTransform(std::uint32_t node) const {
        // Empty for a missing attribute and for one that does not parse; callers then leave the
        // transform as it was.
        if (const std::string* t = doc_.Attr(node, "transform")) return ParseTransform(*t);
        return std::nullopt;
    }

    // The style of an element as it stands in the tree (for content drawn out of place: stops,
    // clip paths, masks, patterns and markers).
    Style TreeStyle(std::uint32_t node) {
        // Climbs to the root and computes styles on the way back down, storing each one. The stops
        // of one gradient thus share the work for their common ancestors.
        const auto cached = treeStyles_.find(node);
        if (cached != treeStyles_.end()) return cached->second;
        const std::uint32_t parent = doc_.Node(node).parent;
        const Style parentStyle = parent == XmlNode::None ? Style{} : TreeStyle(parent);
        Style s = ComputeStyle(doc_, node, parentStyle);
        treeStyles_.emplace(node, s);
        return s;
    }

    // Conditional processing: only requiredFeatures-free, extension-free elements are taken,
    // and systemLanguage matches English.
    bool Conditions(std::uint32_t node) const {
        if (doc_.Attr(node, "requiredExtensions")) return false;
        if (const std::string* lang = doc_.Attr(node, "systemLanguage")) return lang->find("en") != std::string::npos;
        return true;
    }

    // --- group effects ---------------------------------------------------------------------

    // The element's opacity, clip and mask put on `g`; false when they hide the element.
    bool Effects(std::uint32_t node, const Style& style, const Viewport& vp, RenderGroup& g,
                 const Rect* viewportClip = nullptr) {
        // A clip-path or mask naming no element is ignored (the element is drawn as if it had
        // none); one naming an element of another kind hides the element, as resvg has it.
        std::optional<std::uint32_t> clip, mask;
        // The id is looked up twice on purpose: Find tells whether anything has that id,
        // Referenced whether it is the right kind of element.
        if (!style.clipPath.empty() && doc_.Find(style.clipPath)) {
            clip = Referenced(style.clipPath, "clipPath");
            if (!clip) return false;
        }
        if (!style.mask.empty() && doc_.Find(style.mask)) {
            mask = Referenced(style.mask, "mask");
            if (!mask) return false;
        }
        g.opacity = style.opacity;
        g.blend = style.blend;
        g.isolate = style.isolate;
        if (viewportClip) g.viewportClip = *viewportClip;
        // A fully transparent element is dropped before the costly part below, so its box is not
        // measured and its clip, mask and filters are not resolved.
        if (g.HasEffects() && style.opacity <= 0) return false;
        if (clip || mask || !style.filter.empty()) {
            // Measured only when a clip, mask or filter may need it, since the box of a group
            // takes a walk over its whole subtree.
            Rect box{};
            const bool hasBox = BoundingBox(node, vp, box);
            // ClipOf gives null for a clip that is already being resolved, so the element is
            // hidden in that case. The mask below is treated differently: CanEnter is asked
            // beforehand, and a refusal skips the mask without hiding anything.
            if (clip && !(g.clip = ClipOf(*clip, box, vp))) return false;
            // A mask met again inside itself is left out there: the element is drawn unmasked.
            if (mask && CanEnter(*mask) && !(g.mask = MaskOf(*mask, box, vp))) return false;
            // A filter that does not resolve hides the element.
            if (!style.filter.empty() && !Filters(style, box, hasBox, vp, g.filters)) return false;
        }
        return true;
    }

    bool Filters(const Style& style, const Rect& box, bool hasBox, const Viewport& vp,
                 std::vector<std::shared_ptr<const FilterValue>>& out) {
        // The callbacks hold `this` and `vp` by reference, so they may be used only while this
        // call runs. They let the filter code reach back into the resolver for styles, elements
        // drawn by feImage and embedded pictures.
        FilterSources sources{doc_,
                              [this](std::uint32_t n) { return TreeStyle(n); },
                              [this, &vp](std::uint32_t e) { return ElementImage(e, vp); },
                              [this](std::string_view href) -> std::shared_ptr<const Canvas> {
                                  const std::optional<DataUrl> data = ParseDataUrl(href);
                                  return data ? DecodeEmbedded(*data) : nullptr;
                              },
                              vp.w,
                              vp.h,
                              style.color};
        if (!ResolveFilters(sources, style.filter, box, hasBox, out)) return false;
        // Filters are resolved for every element that uses them: their parameters count against
        // the tree's budget as points do.
        for (const auto& filter : out) points_ += FilterSize(*filter);
        return true;
    }

    // An estimate in units of Point, so that it can be added to the path points. A primitive
    // counts its own size in points, plus one for each input, kernel value and table entry: two
    // inputs and a 3 × 3 kernel add 11 to the fixed part.
    static std::size_t FilterSize(const FilterValue& filter) {
        std::size_t size = 0;
        for (const FilterPrimitive& p : filter.primitives) {
            size += sizeof(FilterPrimitive) / sizeof(Point) + p.inputs.size();
            if (const auto* c = std::get_if<ConvolveParams>(&p.params)) size += c->kernel.size();
            if (const auto* t = std::get_if<ComponentTransferParams>(&p.params))
                for (const TransferFunction& f : t->funcs) size += f.table.size();
        }
        return size;
    }

    // An element that feImage shows, resolved as a use of it would be.
    std::shared_ptr<const RenderGroup> ElementImage(std::uint32_t element, const Viewport& vp) {
        // An element whose own filter shows it is entered once here; when its filter comes round
        // again it is on the stack, and null ends the recursion.
        if (!doc_.IsSvg(element) || !CanEnter(element)) return nullptr;
        const ReferenceScope scope(refs_, element);
        auto group = std::make_shared<RenderGroup>();
        const std::uint32_t parent = doc_.Node(element).parent;
        // The style comes from the element's place in the tree, not from the filter or from the
        // element being filtered.
        Element(element, parent == XmlNode::None ? Style{} : TreeStyle(parent), vp, group->children);
        return group;
    }

    // --- traversal -------------------------------------------------------------------------

    void Children(std::uint32_t node, const Style& style, const Viewport& vp, std::vector<RenderNode>& out) {
        // Document order is painting order: later siblings are appended later and so lie on top.
        for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
            Element(c, style, vp, out);
    }

    void Element(std::uint32_t node, const Style& parent, const Viewport& vp, std::vector<RenderNode>& out) {
        // The budget is charged before the tag is looked at, so SVG elements that draw nothing
        // count against it too.
        if (!doc_.IsSvg(node) || !Budget()) return;
        const std::string_view tag = doc_.Tag(node);
        static constexpr std::string_view containers[] = {"g", "a", "switch", "svg", "use"};
        static constexpr std::string_view graphics[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text", "image"};
        const bool container = std::find(std::begin(containers), std::end(containers), tag) != std::end(containers);
        const bool graphic = std::find(std::begin(graphics), std::end(graphics), tag) != std::end(graphics);
        // Gradients, patterns, clip paths, masks, markers and symbols met on the walk are passed
        // over here; they take effect only through a reference.
        if (!container && !graphic) return;
        const Style style = ComputeStyle(doc_, node, parent);
        // display removes the whole subtree. Visibility is not tested here, because a child of a
        // hidden group may make itself visible again; shapes, text runs and images test it for
        // themselves.
        if (!style.display) return;
        RenderGroup g;
        if (const auto m = OwnTransform(node)) g.transform = *m;
        // A transform such as scale(0) flattens the element to nothing, and one that is not finite
        // has no usable coordinates, so the subtree is dropped.
        if (!Finite(g.transform) || !g.transform.Invertible()) return;

        // Taken before Effects on purpose: InViewport applies the effects of an svg element
        // together with its viewport clip, and applying them here as well would count its opacity
        // twice.
        if (tag == "svg") {
            NestedViewport(node, style, vp, g.children);
        } else if (!Effects(node, style, vp, g)) {
            return;
        } else if (tag == "g" || tag == "a") {
            Children(node, style, vp, g.children);
        } else if (tag == "switch") {
            // The first child element that meets the conditions is the one taken. The loop ends
            // there even if that child turns out to draw nothing.
            for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
                if (!doc_.Node(c).isText && doc_.IsSvg(c) && Conditions(c)) {
                    Element(c, style, vp, g.children);
                    break;
                }
        } else if (tag == "use") {
            Use(node, style, vp, g.children);
        } else if (tag == "text") {
            Text(node, style, vp, g.children);
        } else if (tag == "image") {
            Image(node, style, vp, g.children);
        } else {
            const std::optional<Path> path = shapes_.Geometry(node, style, vp.w, vp.h);
            if (!path) return;
            // Markers belong to these four; rect, circle and ellipse go through the same code
            // without them.
            const bool markers = tag == "path" || tag == "line" || tag == "polyline" || tag == "polygon";
            Shape(*path, style, vp, markers, g.children);
        }
        Emit(std::move(g), out);
    }

    // A nested svg element: a new viewport at (x, y) of its own size (or the size a use gives).
    void NestedViewport(std::uint32_t node, const Style& style, const Viewport& vp, std::vector<RenderNode>& out,
                        double useWidth = -1, double useHeight = -1) {
        const double x = AttrLength(node, "x", vp.w, style.fontSize, 0);
        const double y = AttrLength(node, "y", vp.h, style.fontSize, 0);
        // A size given by the use wins, then the element's own attribute, then the full outer
        // viewport. −1 stands for "not given", so that an explicit 0 still counts as a size and
        // makes InViewport draw nothing.
        const double w = useWidth >= 0 ? useWidth : AttrLength(node, "width", vp.w, style.fontSize, vp.w);
        const double h = useHeight >= 0 ? useHeight : AttrLength(node, "height", vp.h, style.fontSize, vp.h);
        InViewport(node, style, Transform::Translate(x, y), vp, w, h, out);
    }

    // The children of a viewport element (svg or symbol) in a new viewport of w × h at the origin
    // of `at`, through its viewBox, clipped to it unless its overflow is visible.
    void InViewport(std::uint32_t node, const Style& style, const Transform& at, const Viewport& vp, double w, double h,
                    std::vector<RenderNode>& out) {
        // Zero, negative and NaN sizes all fail this test, which also keeps the viewBox mapping
        // away from an empty viewport.
        if (!(w > 0) || !(h > 0)) return;
        RenderGroup g;
        g.transform = at;
        const Rect clipRect{0, 0, w, h};
        // The effects are resolved in the outer viewport, the children in the inner one. The clip
        // rectangle sits on the outer group, in units from before the viewBox: a 100 × 50 viewport
        // with a viewBox of 10 × 5 is clipped at 100 × 50, and its content is scaled by 10 in the
        // inner group.
        if (!Effects(node, style, vp, g, style.overflowVisible ? nullptr : &clipRect)) return;
        RenderGroup inner;
        Viewport innerVp{w, h};
        ViewBoxOf(node, w, h, inner.transform, innerVp);
        Children(node, style, innerVp, inner.children);
        Emit(std::move(inner), g.children);
        Emit(std::move(g), out);
    }

    void Use(std::uint32_t node, const Style& style, const Viewport& vp, std::vector<RenderNode>& out) {
        const std::optional<std::uint32_t> target = UseTarget(node);
        // The ancestor test covers a use inside its own target; the stack covers loops through
        // several uses, such as two groups that each hold a use of the other.
        if (!target || !doc_.IsSvg(*target) || Inside(node, *target) || !CanEnter(*target)) return;
        const ReferenceScope scope(refs_, *target);
        // The use's own paints for its content's context-fill and context-stroke; without a
        // bounding box (measuring a use can cost as much as drawing it), so paint servers in
        // bounding-box units draw nothing there.
        const ContextPaint context{ResolvePaint(style.fill, style, style.fillOpacity, {}, false, vp),
                                   ResolvePaint(style.stroke, style, style.strokeOpacity, {}, false, vp)};
        // Installed after the paints above are resolved, so that a use which is itself filled with
        // context-fill takes the paint of the use around it.
        const ContextScope contextScope(context_, &context);
        RenderGroup moved;
        moved.transform = Transform::Translate(AttrLength(node, "x", vp.w, style.fontSize, 0),
                                               AttrLength(node, "y", vp.h, style.fontSize, 0));
        const std::string_view tag = doc_.Tag(*target);
        if (tag == "symbol") {
            // Inherits from the use and not from the place where the symbol stands, so a fill set
            // on the use reaches the symbol's shapes.
            const Style symbolStyle = ComputeStyle(doc_, *target, style);
            if (!symbolStyle.display) return;
            const double w = AttrLength(node, "width", vp.w, style.fontSize, -1);
            const double h = AttrLength(node, "height", vp.h, style.fontSize, -1);
            const Transform own = OwnTransform(*target).value_or(Transform{});
            // A symbol takes its size from the use, or the whole viewport on a side the use leaves
            // out.
            InViewport(*target, symbolStyle, own, vp, w >= 0 ? w : vp.w, h >= 0 ? h : vp.h, moved.children);
        } else if (tag == "svg") {
            const double w = AttrLength(node, "width", vp.w, style.fontSize, -1);
            const double h = AttrLength(node, "height", vp.h, style.fontSize, -1);
            const Style svgStyle = ComputeStyle(doc_, *target, style);
            // Here −1 is passed on, so that the svg element's own width or height applies where
            // the use gives none.
            if (svgStyle.display) NestedViewport(*target, svgStyle, vp, moved.children, w, h);
        } else {
            Element(*target, style, vp, moved.children);
        }
        // The use's x and y are kept in a group of their own; without them it is the identity and
        // Emit splices the content into the parent.
        Emit(std::move(moved), out);
    }

    // --- shapes and paint ------------------------------------------------------------------

    // The fill, the stroke and the markers of a shape in its paint order; the markers take the
    // shape's paints as their context paints.
    void Shape(const Path& path, const Style& style, const Viewport& vp, bool markers, std::vector<RenderNode>& out) {
        Rect box{};
        const bool hasBox = CurveBounds(path, Transform{}, box);
        // Resolved even when the shape is hidden, because its markers may be visible by their own
        // style and need these paints as their context.
        const RenderPath painted = Painted(path, style, vp, box, hasBox);
        const bool drawn = style.visible && !path.Empty();
        // Fill then stroke is one node; any other order draws them apart.
        const bool together = style.paintOrder[0] == Style::Layer::Fill && style.paintOrder[1] == Style::Layer::Stroke;
        // In the order fill, stroke, markers the fill step puts out one node with both paints and
        // the stroke step is skipped. In the order stroke, fill, markers there are two nodes, the
        // first with its fill cleared and the second with its stroke cleared.
        for (const Style::Layer layer : style.paintOrder) {
            if (layer == Style::Layer::Markers) {
                if (!markers) continue;
                const ContextPaint context{painted.fill, painted.stroke};
                const ContextScope scope(context_, &context);
                Markers(path, style, vp, out);
            } else if (drawn && !(together && layer == Style::Layer::Stroke)) {
                RenderPath part = painted;
                if (!together) (layer == Style::Layer::Fill ? part.stroke : part.fill) = PaintValue{};
                out.push_back(RenderNode{std::move(part)});
            }
        }
    }

    // The paints that context-fill and context-stroke stand for while a marker or a use is resolved.
    struct ContextPaint {
        PaintValue fill, stroke;
    };
    // Swaps the current context paints for the length of a block and puts the previous ones back,
    // so the nearest use or marker wins. It stores a pointer: the paints must be declared before
    // the scope and so outlive it.
    struct ContextScope {
        ContextScope(const ContextPaint*& slot, const ContextPaint* value) : slot_(slot), saved_(slot) { slot_ = value; }
        ~ContextScope() { slot_ = saved_; }
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;
        const ContextPaint*& slot_;
        const ContextPaint* saved_;
    };

    // The path with the fill and stroke of `style`; paint servers in bounding-box units take `box`.
    RenderPath Painted(const Path& path, const Style& style, const Viewport& vp, const Rect& box, bool hasBox) {
        RenderPath r;
        r.path = Keep(path);
        r.fillRule = style.fillRule;
        r.fill = ResolvePaint(style.fill, style, style.fillOpacity, box, hasBox, vp);
        r.strokeStyle = StrokeOf(style, vp);
        // Without a width there is nothing to stroke, so the paint is left at none and no gradient
        // or pattern is resolved for it.
        if (r.strokeStyle.width > 0) r.stroke = ResolvePaint(style.stroke, style, style.strokeOpacity, box, hasBox, vp);
        return r;
    }

    StrokeStyle StrokeOf(const Style& style, const Viewport& vp) const {
        StrokeStyle s;
        // Percentages refer to the viewport's diagonal divided by √2: for 100 × 700 that is
        // √250000 = 500, so 10% gives a width of 50. The dashes and their offset use the same
        // reference.
        s.width = ToUserUnits(style.strokeWidth, Diagonal(vp), style.fontSize);
        s.cap = style.lineCap;
        s.join = style.lineJoin;
        s.miterLimit = style.miterLimit;
        double total = 0;
        for (const Length& l : style.dashArray) {
            s.dashes.push_back(ToUserUnits(l, Diagonal(vp), style.fontSize));
            total += s.dashes.back();
        }
        if (s.dashes.size() % 2 == 1) s.dashes.insert(s.dashes.end(), s.dashes.begin(), s.dashes.end());
        // A pattern whose lengths add up to nothing would never advance along the path, and one
        // that is not finite cannot be followed; both give a solid stroke.
        if (!(total > 0) || !std::isfinite(total)) s.dashes.clear();
        s.dashOffset = ToUserUnits(style.dashOffset, Diagonal(vp), style.fontSize);
        return s;
    }

    // Expects a premultiplied colour with the opacity already in it, and so leaves the value's own
    // opacity untouched.
    static PaintValue Solid(std::uint32_t colour) {
        PaintValue p;
        p.kind = PaintValue::Kind::Solid;
        p.solid = colour;
        return p;
    }

    // Reduces a paint to something that can be drawn without the document. Opacity goes into the
    // colour or the gradient table, while a pattern keeps it beside its content. A paint server
    // that exists but has nothing to draw gives no paint; the fallback is for a url that does not
    // lead to a gradient or pattern.
    PaintValue ResolvePaint(const Paint& paint, const Style& style, double opacity, const Rect& box, bool hasBox,
                            const Viewport& vp) {
        switch (paint.kind) {
        case Paint::Kind::None:
            return {};
        case Paint::Kind::Color:
            return Solid(Premultiply(paint.color, opacity));
        case Paint::Kind::CurrentColor:
            return Solid(Premultiply(style.color, opacity));
        case Paint::Kind::ContextFill:
            // Outside a use or a marker there is no context, and the paint is none.
            return context_ ? context_->fill : PaintValue{};
        case Paint::Kind::ContextStroke:
            return context_ ? context_->stroke : PaintValue{};
        case Paint::Kind::Url:
            break;
        }
        const std::optional<std::uint32_t> server = doc_.Find(paint.url);
        // An empty tag stands for a missing or foreign element, and leads past both branches to
        // the fallback.
        const std::string_view tag = server && doc_.IsSvg(*server) ? doc_.Tag(*server) : std::string_view{};
        PaintValue out;
        if (tag == "linearGradient" || tag == "radialGradient") {
            // One value for every element painted with the same gradient, opacity and box.
            const auto key = std::make_tuple(*server, opacity, hasBox ? box.x : 0.0, hasBox ? box.y : 0.0,
                                             hasBox ? box.w : -1.0, hasBox ? box.h : -1.0, vp.w, vp.h);
            // The viewport is part of the key because percentages in user space depend on it. A
            // missing box is stored with a size of −1, which keeps it apart from a measured box of
            // size 0.
            if (const auto found = gradients_.find(key); found != gradients_.end()) return found->second;
            if (Gradient(*server, opacity, box, hasBox, vp, out)) {
                // The cap bounds the cache's memory when a document gives each shape a different
                // box. Gradients past it are still resolved, but no longer shared.
                if (gradients_.size() < 4096) gradients_.emplace(key, out);
                return out;
            }
        } else if (tag == "pattern") {
            if (Pattern(*server, box, hasBox, vp, out)) {
                // The content is shared by the elements that use the pattern, so the opacity of
                // this one is kept beside it and not worked into it.
                out.opacity = opacity;
                return out;
            }
        }
        // The fallback is resolved as a paint of its own, with the same opacity and box, so
        // currentColor works there too.
        if (paint.hasFallback) {
            Paint fallback;
            fallback.kind = paint.fallbackKind;
            fallback.color = paint.fallbackColor;
            return ResolvePaint(fallback, style, opacity, box, hasBox, vp);
        }
        return {};
    }

    // Attributes of a paint server along its href chain, the nearest first.
    std::vector<std::uint32_t> HrefChain(std::uint32_t node) const {
        // Starts with the element itself. An element already in the chain ends it (a to b to a
        // gives a, b), and so does the limit of 16. Kinds may mix: a linear gradient can take its
        // stops from a radial one.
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

    // Looked up for one attribute at a time, so a gradient can set x1 itself and inherit x2 from
    // the element it refers to.
    const std::string* ChainAttr(const std::vector<std::uint32_t>& chain, std::string_view name) const {
        for (std::uint32_t n : chain)
            if (const std::string* v = doc_.Attr(n, name)) return v;
        return nullptr;
    }

    // True when the gradient decided the paint (`out` None for nothing to draw); false when it is
    // invalid and the fallback applies.
    bool Gradient(std::uint32_t node, double opacity, const Rect& box, bool hasBox, const Viewport& vp, PaintValue& out) {
        out = {};
        const std::vector<std::uint32_t> chain = HrefChain(node);
        std::vector<GradientStop> stops;
        // The stops come as a set from the nearest element in the chain that has any; they are not
        // merged across elements.
        for (std::uint32_t n : chain) {
            for (std::uint32_t c = doc_.Node(n).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
                if (!doc_.IsSvg(c) || doc_.Tag(c) != "stop") continue;
                const Style s = TreeStyle(c);
                double offset = 0;
                if (const std::string* o = doc_.Attr(c, "offset")) {
                    std::string_view v = TrimSpace(*o);
                    // ReadNumber moves `v` past the number, so what is left shows whether a
                    // percent sign follows: both 40% and 0.4 give 0.4.
                    if (const auto number = ReadNumber(v)) offset = !v.empty() && v.front() == '%' ? *number / 100 : *number;
                }
                offset = std::clamp(offset, 0.0, 1.0);
                // An offset below the one before it is raised to it (0.5 then 0.3 becomes 0.5,
                // 0.5), which gives BuildGradientTable the sorted stops it needs.
                if (!stops.empty()) offset = std::max(offset, stops.back().offset);
                Color color = s.stopColor;
                color.a = static_cast<std::uint8_t>(std::lround(color.a * s.stopOpacity));
                stops.push_back({offset, color});
            }
            if (!stops.empty()) break;
        }
        // A gradient without stops paints nothing, and by returning true keeps the fallback from
        // being used.
        if (stops.empty()) return true;
        // One stop is a plain colour: there is nothing to mix.
        if (stops.size() == 1) {
            out = Solid(Premultiply(stops[0].color, opacity));
            return true;
        }
        const std::string* units = ChainAttr(chain, "gradientUnits");
        const bool userSpace = units && TrimSpace(*units) == "userSpaceOnUse";
        Transform space;
        Viewport ref = vp;
        if (!userSpace) {
            // Bounding-box units have no meaning on a flat box, such as that of a horizontal line,
            // so nothing is painted.
            if (!hasBox || box.w <= 0 || box.h <= 0) return true;
            space = BoxTransform(box);
            ref = {1, 1};
        }
        if (const std::string* gt = ChainAttr(chain, "gradientTransform"))
            if (const auto m = ParseTransform(*gt)) space = space * *m;
        if (!space.Invertible()) return true;
        auto value = std::make_shared<GradientValue>();
        GradientValue& g = *value;
        const std::string* spread = ChainAttr(chain, "spreadMethod");
        g.spread = !spread ? Spread::Pad : TrimSpace(*spread) == "reflect" ? Spread::Reflect : TrimSpace(*spread) == "repeat" ? Spread::Repeat : Spread::Pad;
        // In bounding-box units a percentage is just a fraction, so 50% and 0.5 mean the same; in
        // user space it is taken of the viewport's width, height or diagonal.
        auto length = [&](std::string_view name, double reference, double otherwise) {
            const std::string* v = ChainAttr(chain, name);
            if (!v) return otherwise;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return otherwise;
            if (!userSpace && l->unit == Unit::Percent) return l->value / 100;
            return ToUserUnits(*l, reference, 16);
        };
        // The length of 100% in the gradient's own space, from which the defaults follow: in
        // bounding-box units x2 is 1 and the centre and radius are 0.5.
        const double fullW = userSpace ? ref.w : 1, fullH = userSpace ? ref.h : 1;
        const double diag = userSpace ? Diagonal(ref) : 1;
        if (doc_.Tag(node) == "linearGradient") {
            g.x1 = length("x1", fullW, 0);
            g.y1 = length("y1", fullH, 0);
            g.x2 = length("x2", fullW, fullW);
            g.y2 = length("y2", fullH, 0);
            // Start and end in one point give the last stop's colour, as SVG asks, and keep a zero
            // length out of the division in Shader::Row.
            if (g.x1 == g.x2 && g.y1 == g.y2) {
                out = Solid(Premultiply(stops.back().color, opacity));
                return true;
            }
        } else {
            g.radial = true;
            g.cx = length("cx", fullW, fullW / 2);
            g.cy = length("cy", fullH, fullH / 2);
            g.r = length("r", diag, diag / 2);
            // Read after the centre because it defaults to it, so without fx and fy the colours
            // spread evenly around the centre.
            g.fx = length("fx", fullW, g.cx);
            g.fy = length("fy", fullH, g.cy);
            if (!(g.r > 0)) {
                out = Solid(Premultiply(stops.back().color, opacity));
                return true;
            }
            // A focus on or outside the end circle is moved just inside it.
            const double dx = g.fx - g.cx, dy = g.fy - g.cy, d = std::hypot(dx, dy);
            // With r = 10 and a focus 20 to the right of the centre, the focus goes to 9.99 in the
            // same direction. That keeps the quadratic in Shader::Row on the side where its root
            // is valid.
            if (d > g.r * 0.999) {
                g.fx = g.cx + dx * g.r * 0.999 / d;
                g.fy = g.cy + dy * g.r * 0.999 / d;
            }
        }
        g.toUser = space;
        points_ += sizeof(GradientValue) / sizeof(Point); // a table for every element it paints
        // Serves just to hold the table that BuildGradientTable fills. The opacity is in those
        // colours, so the paint's own opacity is not set.
        Shader table;
        BuildGradientTable(table, stops, opacity);
        g.table = table.table;
        out.kind = PaintValue::Kind::Gradient;
        out.gradient = std::move(value);
        return true;
    }

    // True when the pattern decided the paint (`out` None for nothing to draw).
    bool Pattern(std::uint32_t node, const Rect& box, bool hasBox, const Viewport& vp, PaintValue& out) {
        out = {};
        const std::vector<std::uint32_t> chain = HrefChain(node);
        const std::string* units = ChainAttr(chain, "patternUnits");
        const bool userSpace = units && TrimSpace(*units) == "userSpaceOnUse";
        const std::string* contentUnits = ChainAttr(chain, "patternContentUnits");
        const bool contentBox = contentUnits && TrimSpace(*contentUnits) == "objectBoundingBox";
        // The box is needed when either the tile or its content is measured in it; a pattern
        // wholly in user space also fills a flat shape.
        if ((!userSpace || contentBox) && (!hasBox || box.w <= 0 || box.h <= 0)) return true;
        // A missing or unreadable value counts as 0, so a pattern without width or height ends at
        // the size test below and paints nothing.
        auto number = [&](std::string_view name, double reference, bool fraction) {
            const std::string* v = ChainAttr(chain, name);
            if (!v) return 0.0;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return 0.0;
            if (fraction && l->unit == Unit::Percent) return l->value / 100;
            return ToUserUnits(*l, reference, 16);
        };
        Rect rect{number("x", vp.w, !userSpace), number("y", vp.h, !userSpace), number("width", vp.w, !userSpace),
                  number("height", vp.h, !userSpace)};
        // Fractions of the box become user units: with a box at x = 10, 200 wide, x = 0.1 and
        // width = 0.25 give a tile at 30, 50 wide.
        if (!userSpace) rect = {box.x + rect.x * box.w, box.y + rect.y * box.h, rect.w * box.w, rect.h * box.h};
        if (!(rect.w > 0) || !(rect.h > 0)) return true;
        Transform space;
        if (const std::string* pt = ChainAttr(chain, "patternTransform"))
            if (const auto m = ParseTransform(*pt)) space = *m;
        if (!space.Invertible() || !Finite(space)) return true;
        // Content: the first in the chain with children.
        std::uint32_t content = node;
        // Text nodes do not count as children here, so a pattern holding nothing but white space
        // still takes its content from the element it refers to.
        for (std::uint32_t n : chain) {
            bool has = false;
            for (std::uint32_t c = doc_.Node(n).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) has |= !doc_.Node(c).isText;
            if (has) {
                content = n;
                break;
            }
        }
        // A pattern met again while its own content is being resolved paints nothing there.
        if (!CanEnter(content)) return true;
        auto value = std::make_shared<PatternValue>();
        value->tile = rect;
        value->toUser = space;
        Viewport innerVp = vp;
        // A viewBox takes precedence over patternContentUnits, and then also sets the viewport for
        // percentages in the content.
        if (const std::string* vb = ChainAttr(chain, "viewBox"); vb && ParseViewBox(*vb)) {
            const Rect vbox = *ParseViewBox(*vb);
            const std::string* par = ChainAttr(chain, "preserveAspectRatio");
            value->toTile = ViewBoxTransform(vbox, ParseAspectRatio(par ? *par : ""), rect.w, rect.h);
            innerVp = {vbox.w, vbox.h};
        } else if (contentBox) {
            // The content's origin is the tile's corner; its units are the bounding box's.
            value->toTile = Transform::Scaling(box.w, box.h);
        }
        value->content = PatternContent(content, innerVp);
        out.kind = PaintValue::Kind::Pattern;
        out.pattern = std::move(value);
        return true;
    }

    // A pattern's content is resolved once for each viewport it is seen in, whatever it fills.
    std::shared_ptr<const RenderGroup> PatternContent(std::uint32_t content, const Viewport& vp) {
        // Keyed by the element that holds the content, not by the pattern that was asked for, so
        // patterns that borrow the same content share one group.
        const auto key = std::make_tuple(content, vp.w, vp.h);
        if (const auto found = patterns_.find(key); found != patterns_.end()) return found->second;
        auto group = std::make_shared<RenderGroup>();
        {
            const ReferenceScope scope(refs_, content);
            Children(content, TreeStyle(content), vp, group->children);
        }
        // Stored once complete. The content cannot ask for itself in the meantime, since the
        // reference stack refuses it before the cache is consulted.
        patterns_.emplace(key, group);
        return group;
    }

    // --- markers ---------------------------------------------------------------------------

    void Markers(const Path& path, const Style& style, const Viewport& vp, std::vector<RenderNode>& out) {
        if (style.markerStart.empty() && style.markerMid.empty() && style.markerEnd.empty()) return;
        const std::vector<Vertex> vertices = PathVertices(path);
        if (vertices.empty()) return;
        const double strokeWidth = ToUserUnits(style.strokeWidth, Diagonal(vp), style.fontSize);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const bool first = i == 0, last = i + 1 == vertices.size();
            // With two vertices there is a start and an end and no middle; with four, the second
            // and third both take the mid marker.
            const std::string& id = first ? style.markerStart : last ? style.markerEnd : style.markerMid;
            if (!id.empty()) Marker(id, vertices[i], first, strokeWidth, vp, out);
        }
    }

    void Marker(const std::string& id, const Vertex& vertex, bool first, double strokeWidth, const Viewport& outer,
                std::vector<RenderNode>& out) {
        const std::optional<std::uint32_t> node = Referenced(id, "marker");
        // Charged for each vertex, as every marker drawn resolves its content afresh.
        if (!node || !CanEnter(*node) || !Budget()) return;
        // Marker content inherits from where the marker stands, not from the shape it decorates;
        // the shape's paints reach it through the context paints.
        const Style style = TreeStyle(*node);
        const double mw = AttrLength(*node, "markerWidth", outer.w, style.fontSize, 3);
        const double mh = AttrLength(*node, "markerHeight", outer.h, style.fontSize, 3);
        if (!(mw > 0) || !(mh > 0)) return;
        double angle = 0;
        if (const std::string* orient = doc_.Attr(*node, "orient")) {
            const std::string_view o = TrimSpace(*orient);
            if (o == "auto") angle = vertex.angle;
            else if (o == "auto-start-reverse") angle = first ? vertex.angle + 180 : vertex.angle;
            else if (const auto a = ParseAngle(o)) angle = *a;
        }
        const std::string* units = doc_.Attr(*node, "markerUnits");
        // By default the marker grows with the stroke: a 3 × 3 marker on a stroke 2 wide covers 6
        // × 6 user units.
        const double scale = units && TrimSpace(*units) == "userSpaceOnUse" ? 1 : strokeWidth;
        RenderGroup g;
        // Read from right to left: content is scaled, then turned, then moved to the vertex.
        g.transform = Transform::Translate(vertex.at.x, vertex.at.y) * Transform::Rotate(angle) * Transform::Scaling(scale, scale);
        RenderGroup content;
        Viewport vp{mw, mh};
        ViewBoxOf(*node, mw, mh, content.transform, vp);
        const double refX = AttrLength(*node, "refX", vp.w, style.fontSize, 0);
        const double refY = AttrLength(*node, "refY", vp.h, style.fontSize, 0);
        // The reference point is given in the viewBox's units and has to go through its mapping
        // first: with a viewBox of 10 × 10 and a marker of 5 × 5, refX = 10 becomes 5. Moving by
        // its negative puts that point on the vertex.
        const Point ref = content.transform.Apply({refX, refY});
        g.transform = g.transform * Transform::Translate(-ref.x, -ref.y);
        // A stroke width of 0 scales the marker to nothing and ends here.
        if (!g.transform.Invertible() || !Finite(g.transform)) return;
        const ReferenceScope scope(refs_, *node);
        const Rect clipRect{0, 0, mw, mh};
        // The marker's own opacity, clip and mask do not apply; its viewport clips it.
        if (!style.overflowVisible) g.viewportClip = clipRect;
        Children(*node, style, vp, content.children);
        // The content group carries the viewBox mapping and the outer group the clip, so the clip
        // rectangle stays in the marker's viewport units.
        Emit(std::move(content), g.children);
        Emit(std::move(g), out);
    }

    // --- clipping and masking ----------------------------------------------------------------

    std::shared_ptr<const ClipValue> ClipOf(std::uint32_t clip, const Rect& box, const Viewport& vp) {
        // Null tells the caller to hide what is being clipped. It results from a clip already
        // being resolved, a flat box where box units are asked for, or a nested clip that itself
        // gives null.
        if (!CanEnter(clip)) return nullptr;
        const ReferenceScope scope(refs_, clip);
        auto value = std::make_shared<ClipValue>();
        value->transform = OwnTransform(clip).value_or(Transform{});
        const std::string* units = doc_.Attr(clip, "clipPathUnits");
        if (units && TrimSpace(*units) == "objectBoundingBox") {
            if (!(box.w > 0) || !(box.h > 0)) return nullptr;
            // The box mapping goes innermost: the pieces are placed in the box first, and the
            // clip's own transform then applies in user space.
            value->transform = value->transform * BoxTransform(box);
        }
        // The union of the children, each with its own clip rule and transform.
        const Style clipStyle = TreeStyle(clip);
        for (std::uint32_t c = doc_.Node(clip).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
            ClipPiece(c, clipStyle, vp, value->pieces);
        if (const std::string* own = doc_.Property(clip, "clip-path")) {
            const std::string id = UrlFragment(*own);
            // A clip on the clip path itself narrows it further, within the same box. If it names
            // no clip path or is already being resolved it is left out; CanEnter is asked first
            // because a null from ClipOf would hide the element.
            if (const auto nested = Referenced(id, "clipPath"); nested && CanEnter(*nested))
                if (!(value->clip = ClipOf(*nested, box, vp))) return nullptr;
        }
        return value;
    }

    void ClipPiece(std::uint32_t node, const Style& parent, const Viewport& vp, std::vector<ClipValue::Piece>& out) {
        if (!doc_.IsSvg(node) || doc_.Node(node).isText || !Budget()) return;
        std::string_view tag = doc_.Tag(node);
        Style style = ComputeStyle(doc_, node, parent);
        // Hidden children add nothing to the clip; unlike in drawing, there are no descendants
        // here that could turn visible again.
        if (!style.display || !style.visible) return;
        ClipValue::Piece piece;
        if (const auto m = OwnTransform(node)) piece.transform = *m;
        std::uint32_t shapeNode = node;
        if (tag == "use") {
            const std::optional<std::uint32_t> target = UseTarget(node);
            // A use is followed one step: its target must itself be text or a shape with geometry,
            // so a group behind it adds nothing.
            if (!target || !doc_.IsSvg(*target) || !CanEnter(*target)) return;
            piece.transform = piece.transform * Transform::Translate(AttrLength(node, "x", vp.w, style.fontSize, 0),
                                                                     AttrLength(node, "y", vp.h, style.fontSize, 0));
            shapeNode = *target;
            tag = doc_.Tag(shapeNode);
            // The target inherits from the use, so a clip-rule set on the use reaches it.
            style = ComputeStyle(doc_, shapeNode, style);
            if (!style.display) return;
            // Appended last and so applied to the points first, before the use's x and y and the
            // use's own transform.
            if (const auto m = OwnTransform(shapeNode)) piece.transform = piece.transform * *m;
        }
        Path path;
        if (tag == "text") {
            path = LayoutText(doc_, shapeNode, style, vp.w, vp.h, services_.shaper).path;
        } else if (auto geometry = shapes_.Geometry(shapeNode, style, vp.w, vp.h)) {
            path = std::move(*geometry);
        } else {
            return;
        }
        if (!style.clipPath.empty()) {
            // A clip met again inside itself is left out there, as resvg has it.
            if (const auto nested = Referenced(style.clipPath, "clipPath"); nested && CanEnter(*nested)) {
                Rect box{};
                CurveBounds(path, Transform{}, box);
                // The box is the piece's own, before its transform. A nested clip that fails drops
                // this piece alone; the other children of the clip path remain.
                if (!(piece.clip = ClipOf(*nested, box, vp))) return;
            }
        }
        piece.rule = style.clipRule;
        piece.path = Keep(std::move(path));
        out.push_back(std::move(piece));
    }

    std::shared_ptr<const MaskValue> MaskOf(std::uint32_t mask, const Rect& box, const Viewport& vp) {
        // Null hides the element, as for clips. Callers test CanEnter themselves when a repeated
        // mask should be ignored instead.
        if (!CanEnter(mask)) return nullptr;
        const ReferenceScope scope(refs_, mask);
        const std::string* units = doc_.Attr(mask, "maskUnits");
        const bool userSpace = units && TrimSpace(*units) == "userSpaceOnUse";
        const std::string* contentUnits = doc_.Attr(mask, "maskContentUnits");
        const bool contentBox = contentUnits && TrimSpace(*contentUnits) == "objectBoundingBox";
        // Box units on a flat box leave the region or the content without a size.
        if ((!userSpace || contentBox) && (!(box.w > 0) || !(box.h > 0))) return nullptr;
        // The defaults extend the region by a tenth on each side: −10% and 120%, written as −0.1
        // and 1.2 in box units or taken of the viewport in user space.
        auto coordinate = [&](std::string_view name, double reference, double otherwise) {
            const std::string* v = doc_.Attr(mask, name);
            if (!v) return otherwise;
            const std::optional<Length> l = ParseLength(*v);
            if (!l) return otherwise;
            if (!userSpace && l->unit == Unit::Percent) return l->value / 100;
            return ToUserUnits(*l, reference, 16);
        };
        auto value = std::make_shared<MaskValue>();
        Rect& region = value->region;
        region = {coordinate("x", vp.w, userSpace ? -0.1 * vp.w : -0.1), coordinate("y", vp.h, userSpace ? -0.1 * vp.h : -0.1),
                  coordinate("width", vp.w, userSpace ? 1.2 * vp.w : 1.2), coordinate("height", vp.h, userSpace ? 1.2 * vp.h : 1.2)};
        // With a box at x = 100, 50 wide, the defaults give a region from 95, 60 wide.
        if (!userSpace) region = {box.x + region.x * box.w, box.y + region.y * box.h, region.w * box.w, region.h * box.h};
        if (!(region.w > 0) || !(region.h > 0)) return nullptr;
        const std::string* type = doc_.Property(mask, "mask-type");
        value->alpha = type && TrimSpace(*type) == "alpha";
        auto content = std::make_shared<RenderGroup>();
        if (contentBox) content->transform = BoxTransform(box);
        Children(mask, TreeStyle(mask), vp, content->children);
        value->content = std::move(content);
        if (const std::string* own = doc_.Property(mask, "mask")) {
            const std::string id = UrlFragment(*own);
            // Same rule as for nested clips: a mask that is already being resolved is skipped,
            // while one that fails hides the element.
            if (const auto nested = Referenced(id, "mask"); nested && CanEnter(*nested))
                if (!(value->mask = MaskOf(*nested, box, vp))) return nullptr;
        }
        return value;
    }

    // --- bounding boxes ----------------------------------------------------------------------

    // The element's bounding box in its own user space.
    bool BoundingBox(std::uint32_t node, const Viewport& vp, Rect& out) {
        // Starts from the identity, so the element's own transform is left out: its clip, mask and
        // filter work in the space inside that transform.
        return Box(node, TreeStyle(node), Transform{}, vp, out, 0);
    }

    // The bounding box of `node` drawn in `style`, in the space that `toUser` maps it into.
    bool Box(std::uint32_t node, const Style& style, const Transform& toUser, const Viewport& vp, Rect& out, int depth) {
        // Uses that lead back to each other would not end otherwise, since this walk does not use
        // the reference stack. Content nested deeper than 32 levels adds nothing to the box.
        if (depth > 32 || !doc_.IsSvg(node)) return false;
        const std::string_view tag = doc_.Tag(node);
        if (tag == "text") return CurveBounds(LayoutText(doc_, node, style, vp.w, vp.h, services_.shaper).path, toUser, out);
        // The transform goes into the measuring of the curve itself, which gives a tighter box for
        // turned shapes than transforming a finished box would.
        if (const auto path = shapes_.Geometry(node, style, vp.w, vp.h)) return CurveBounds(*path, toUser, out);
        if (tag == "image") {
            // Taken from the attributes alone, so that measuring does not decode the picture.
            const Rect r{AttrLength(node, "x", vp.w, 16, 0), AttrLength(node, "y", vp.h, 16, 0),
                         AttrLength(node, "width", vp.w, 16, 0), AttrLength(node, "height", vp.h, 16, 0)};
            return CurveBounds(RectPath(r), toUser, out);
        }
        std::uint32_t from = node;
        Transform inner = toUser;
        if (tag == "use") {
            const std::optional<std::uint32_t> target = UseTarget(node);
            if (!target || Inside(node, *target)) return false;
            inner = inner * Transform::Translate(AttrLength(node, "x", vp.w, 16, 0), AttrLength(node, "y", vp.h, 16, 0));
            Transform t = inner;
            if (const auto m = OwnTransform(*target)) t = t * *m;
            // The target is measured in the style it inherits from the use, as it will be drawn.
            if (doc_.Tag(*target) != "symbol") return Box(*target, ComputeStyle(doc_, *target, style), t, vp, out, depth + 1);
            from = *target;
        } else if (tag != "g" && tag != "a" && tag != "svg" && tag != "switch") {
            return false;
        }
        bool any = false;
        for (std::uint32_t c = doc_.Node(from).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            if (doc_.Node(c).isText || !doc_.IsSvg(c)) continue;
            const Style cs = ComputeStyle(doc_, c, style);
            // Elements without display are left out of the box, but hidden ones count: visibility
            // is not looked at.
            if (!cs.display) continue;
            Transform t = inner;
            if (const auto m = OwnTransform(c)) t = t * *m;
            Rect r;
            if (Box(c, cs, t, vp, r, depth + 1)) {
                // `any` tells Union whether `out` holds a box yet, so the first child sets it and
                // later ones extend it.
                out = Union(out, any, r);
                any = true;
            }
        }
        return any;
    }

    // --- text --------------------------------------------------------------------------------

    void Text(std::uint32_t node, const Style& style, const Viewport& vp, std::vector<RenderNode>& out) {
        const TextLayout layout = LayoutText(doc_, node, style, vp.w, vp.h, services_.shaper);
        Rect box{};
        CurveBounds(layout.path, Transform{}, box);
        // Runs in their own styles, over the whole text's bounding box for gradients; a run whose
        // paint-order puts the stroke first draws all its strokes below all its fills, as resvg
        // paints a span.
        RenderText text;
        for (const TextRun& run : layout.runs) {
            if (!run.style.visible || run.path.Empty()) continue;
            // The whole text's box is handed to each run, so a gradient runs across the text and
            // does not start anew at every change of style.
            const RenderPath painted = Painted(run.path, run.style, vp, box, true);
            const auto& order = run.style.paintOrder;
            // The later of the two in the list has the greater iterator, so this holds when the
            // stroke comes after the fill; one node with both paints is enough then.
            if (std::find(order.begin(), order.end(), Style::Layer::Stroke) >
                std::find(order.begin(), order.end(), Style::Layer::Fill)) {
                text.runs.push_back({painted});
                continue;
            }
            RenderPath stroke = painted, fill = painted;
            stroke.fill = PaintValue{};
            fill.stroke = PaintValue{};
            text.runs.push_back({std::move(stroke)});
            text.runs.push_back({std::move(fill)});
        }
        if (!text.runs.empty()) out.push_back(RenderNode{std::move(text)});
    }

    // --- images ------------------------------------------------------------------------------

    void Image(std::uint32_t node, const Style& style, const Viewport& vp, std::vector<RenderNode>& out) {
        if (!style.visible) return;
        const std::string* href = doc_.Attr(node, "href");
        if (!href) return;
        const std::optional<DataUrl> data = ParseDataUrl(*href);
        if (!data) return; // only embedded data: nothing is fetched
        std::shared_ptr<const Canvas> picture = DecodeEmbedded(*data);
        if (!picture) return;
        const double x = AttrLength(node, "x", vp.w, style.fontSize, 0);
        const double y = AttrLength(node, "y", vp.h, style.fontSize, 0);
        // Without a width or height the picture's size in pixels is taken as user units.
        const double w = AttrLength(node, "width", vp.w, style.fontSize, picture->width);
        const double h = AttrLength(node, "height", vp.h, style.fontSize, picture->height);
        if (!(w > 0) || !(h > 0)) return;
        const std::string* par = doc_.Attr(node, "preserveAspectRatio");
        const AspectRatio ratio = ParseAspectRatio(par ? *par : "");
        RenderImage image;
        // Maps picture pixels into the rectangle: a 200 × 100 picture fitted whole and centred in
        // 100 × 100 is scaled by 0.5 and moved down by 25.
        image.place = Transform::Translate(x, y) *
                      ViewBoxTransform({0, 0, 1.0 * picture->width, 1.0 * picture->height}, ratio, w, h);
        if (!image.place.Invertible() || !Finite(image.place)) return;
        // With slice the picture covers the rectangle and can reach beyond it, so the rectangle is
        // kept to cut it.
        if (ratio.slice) image.view = Rect{x, y, w, h};
        image.picture = std::move(picture);
        out.push_back(RenderNode{std::move(image)});
    }

    std::shared_ptr<const Canvas> DecodeEmbedded(const DataUrl& data) {
        if (data.mime == "image/svg+xml") return NestedSvg(data.bytes);
        if (!services_.images) return nullptr;
        DecodedImage decoded;
        if (!services_.images->Decode(data.bytes, decoded)) return nullptr;
        // Multiplied in 64 bits, so that large sides from the decoder cannot overflow before the
        // limit is tested.
        const std::int64_t pixels = std::int64_t{decoded.width} * decoded.height;
        // The loop below trusts these numbers: a buffer shorter than width × height × 4 would be
        // read past its end.
        if (decoded.width <= 0 || decoded.height <= 0 || pixels > services_.limits.maxPixels ||
            decoded.bgra.size() < static_cast<std::size_t>(pixels) * 4)
            return nullptr;
        auto picture = std::make_shared<Canvas>(decoded.width, decoded.height);
        for (std::size_t i = 0; i < static_cast<std::size_t>(pixels); ++i) {
            const std::uint8_t* s = decoded.bgra.data() + i * 4;
            std::uint8_t* d = picture->pixels.data() + i * 4;
            const std::uint32_t a = s[3];
            // Premultiplied with rounding to the nearest: 200 at alpha 128 gives (25600 + 127) /
            // 255 = 100.
            d[0] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
            d[1] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
            d[2] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
            d[3] = static_cast<std::uint8_t>(a);
        }
        return picture;
    }

    // An SVG image inside an SVG image is drawn at its intrinsic size, once: no deeper.
    std::shared_ptr<const Canvas> NestedSvg(const std::vector<std::uint8_t>& bytes) {
        // Set when this resolver already works on an image inside another document, which stops
        // files that embed each other level after level.
        if (nestedImage_) return nullptr;
        const std::optional<SvgDocument> inner = ParseSvgDocument(bytes);
        if (!inner) return nullptr;
        const Rect size = IntrinsicSize(*inner);
        // Rounded up so that no part of the picture is lost: a width of 10.2 gives 11 pixels, and
        // the scale of 11 / 10.2 below makes the drawing fill them.
        const double w = std::ceil(size.w), h = std::ceil(size.h);
        // Tested while still floating point: the casts to 32 bits below are defined only for
        // values in range, and the negated tests refuse NaN.
        if (!(w >= 1) || !(h >= 1) || w * h > static_cast<double>(services_.limits.maxPixels) || w > 16384 || h > 16384)
            return nullptr;
        auto picture = std::make_shared<Canvas>(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
        // Goes through a resolver of its own, so the inner document has its own caches and its
        // budgets start from zero.
        const RenderTree tree = ResolveDocument(*inner, size.w, size.h, services_, true);
        DrawTree(tree, Transform::Scaling(picture->width / size.w, picture->height / size.h), *picture, services_.limits);
        return picture;
    }

    // Held by reference, like the services: both must outlive the resolver.
    const SvgDocument& doc_;
    const RenderServices& services_;
    ShapeBuilder shapes_;
    bool nestedImage_;
    // Counts elements as they are visited, so the content of a use counts again for each instance.
    std::size_t drawn_ = 0;
    std::size_t points_ = 0; // path points held by the tree
    // Elements being resolved at this moment through a reference, the outermost first;
    // ReferenceScope adds and removes them.
    std::vector<std::uint32_t> refs_;
    // Points to paints in a caller's frame while a use or marker is resolved, and is null
    // otherwise.
    const ContextPaint* context_ = nullptr;
    // Styles by place in the tree. What a use draws gets its style on the way down instead, since
    // it depends on that use.
    std::unordered_map<std::uint32_t, Style> treeStyles_;
    std::map<std::tuple<std::uint32_t, double, double>, std::shared_ptr<const RenderGroup>> patterns_;
    std::map<std::tuple<std::uint32_t, double, double, double, double, double, double, double>, PaintValue> gradients_;
};

} // namespace

RenderTree ResolveDocument(const SvgDocument& doc, double viewportWidth, double viewportHeight,
                           const RenderServices& services, bool nestedImage) {
    Resolver resolver(doc, services, nestedImage);
    // The caches end with the resolver; the patterns and gradients in the returned tree live on
    // through their shared pointers.
    return resolver.Root(viewportWidth, viewportHeight);
}

} // namespace wk::qzic::svg
