/*
 * Computes the style of one element from its parent's style and the properties specified for it.
 * ComputeStyle copies the parent, resets what does not inherit, and passes name and value pairs to
 * Apply, which looks the name up in a sorted table and runs that entry's inherit or apply
 * function; a name outside the table goes to ApplyTextProperty. The entries write straight into
 * the style under construction, so order matters: color and font-size go in first because other
 * values are computed from them. A parent has to be finished before its children, since relative
 * sizes, relative weights and inherited values read it.
 */
#include "formats/svg/svg_style.h"

#include "formats/svg/blend_modes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace wk::qzic::svg {

namespace {

// A plain number or a percentage as a fraction: "0.5" and "50%" both give 0.5. Nothing is returned
// when the text does not start with a number.
std::optional<double> Number(std::string_view v) {
    v = TrimSpace(v);
    const std::optional<double> n = ReadNumber(v);
    if (!n) return std::nullopt;
    // ReadNumber has moved v past the digits, so a percent sign can only be the first character
    // left.
    if (!v.empty() && v.front() == '%') return *n / 100;
    return n;
}

// Out-of-range values are clamped, not rejected: "150%" gives 1 and "-0.2" gives 0. The table
// passes the current value as `otherwise`, so unreadable text changes nothing.
double Opacity(std::string_view v, double otherwise) {
    const std::optional<double> n = Number(v);
    return n ? std::clamp(*n, 0.0, 1.0) : otherwise;
}

// A font size in user units: absolute units, keywords (steps of 1.2 from medium, 12 units, as
// resvg and librsvg set them), and em, ex and % of the parent's.
double FontSize(std::string_view v, double parent) {
    v = TrimSpace(v);
    static constexpr std::pair<std::string_view, double> keywords[] = {
        {"xx-small", 12 / 1.728}, {"x-small", 12 / 1.44}, {"small", 10}, {"medium", 12},
        {"large", 14.4}, {"x-large", 17.28}, {"xx-large", 20.736}};
    for (const auto& [name, size] : keywords)
        if (v == name) return size;
    // Relative to the parent: with a parent size of 10, "larger" gives 12.
    if (v == "larger") return parent * 1.2;
    if (v == "smaller") return parent / 1.2;
    const std::optional<Length> l = ParseLength(v);
    if (!l) return parent;
    // The parent's size serves as the base for both font-relative units and percentages, so "150%"
    // and "1.5em" under a parent of 20 both give 30.
    return ToUserUnits(*l, parent, parent);
}

// Relative keywords move by 300 and stay within 100 to 900: "bolder" turns 400 into 700 but 700
// into 900, and "lighter" turns 400 into 100. Unreadable text gives the parent's weight.
int FontWeight(std::string_view v, int parent) {
    v = TrimSpace(v);
    if (v == "normal") return 400;
    if (v == "bold") return 700;
    if (v == "bolder") return std::min(900, parent + 300);
    if (v == "lighter") return std::max(100, parent - 300);
    const std::optional<double> n = Number(v);
    // NaN would pass through the clamp below unchanged, and converting it to int is undefined.
    if (!n || std::isnan(*n)) return parent;
    return static_cast<int>(std::clamp(*n, 1.0, 1000.0));
}

// "font: italic bold 12px/30px Georgia, serif": style, weight, size and family are taken.
void FontShorthand(std::string_view v, Style& s, double parentSize) {
    // Words are taken from the left until the size, which ends the list because the family name
    // behind it may itself contain spaces. A weight is recognised before a size, so "700" is a
    // weight while "12px" and "100px" are sizes.
    v = TrimSpace(v);
    while (!v.empty()) {
        const std::size_t end = v.find(' ');
        const std::string_view word = v.substr(0, end);
        if (word == "italic" || word == "oblique") s.italic = true;
        else if (word == "bold" || word == "bolder" || word == "lighter" || (word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word[1] == '0'))
            s.fontWeight = FontWeight(word, s.fontWeight);
        else if (word == "normal" || word == "small-caps") {
        } else if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '.')) {
            // The part from the slash on, the line height, is cut off: "12px/30px" is read as
            // "12px".
            s.fontSize = FontSize(word.substr(0, word.find('/')), parentSize);
            // All the text behind the size becomes the family, here "Georgia, serif". When the
            // size is the last word, the family already in the style stays.
            if (end != std::string_view::npos) s.fontFamily = std::string(TrimSpace(v.substr(end + 1)));
            return;
        } else {
            return;
        }
        if (end == std::string_view::npos) return;
        v = TrimSpace(v.substr(end + 1));
    }
}

// paint-order: "normal", or the layers named first, the others behind them in their usual order.
void PaintOrder(Style& s, std::string_view v) {
    using Layer = Style::Layer;
    // The order is built in a local array and stored at the end, so an invalid value leaves the
    // style's order untouched. Since `seen` bars repeats, n cannot pass 3.
    std::array<Layer, 3> order{};
    std::size_t n = 0;
    bool seen[3] = {};
    if (v != "normal") {
        while (!v.empty()) {
            const std::size_t end = v.find(' ');
            const std::string_view word = v.substr(0, end);
            // These indices are cast to Layer, so they have to match the numbering of that
            // enumeration.
            const int k = word == "fill" ? 0 : word == "stroke" ? 1 : word == "markers" ? 2 : -1;
            if (k < 0 || seen[k]) return; // an unknown or repeated keyword makes the value invalid
            seen[k] = true;
            order[n++] = static_cast<Layer>(k);
            if (end == std::string_view::npos) break;
            v = TrimSpace(v.substr(end + 1));
        }
    }
    // Appends the layers not named: "stroke" becomes stroke, fill, markers, and "normal" gives
    // fill, stroke, markers.
    for (int k = 0; k < 3; ++k)
        if (!seen[k]) order[n++] = static_cast<Layer>(k);
    s.paintOrder = order;
}

// An empty string stands for no marker.
std::string MarkerUrl(std::string_view v) {
    return std::string(TrimSpace(v)) == "none" ? std::string() : UrlFragment(v);
}

// An unknown keyword matches neither test and leaves the rule as it was.
void Rule(FillRule& rule, std::string_view v) {
    if (v == "evenodd") rule = FillRule::EvenOdd;
    if (v == "nonzero") rule = FillRule::NonZero;
}

// A letter- or word-spacing: em of the element's font size, other lengths as they stand.
void Spacing(double& spacing, const Style& s, std::string_view v) {
    // Uses the element's own font size, not the parent's, so font-size has to be applied before
    // this runs. At a font size of 20, "0.5em" gives 10.
    if (const auto l = ParseLength(v)) spacing = l->unit == Unit::Em ? l->value * s.fontSize : l->value;
    if (v == "normal") spacing = 0;
}

// One property: how "inherit" takes the parent's value (null where the keyword is passed on to
// `apply` as any other value), and how a value is applied; values that do not parse are ignored.
struct Property {
    std::string_view name;
    void (*inherit)(Style& s, const Style& parent);
    void (*apply)(Style& s, const Style& parent, std::string_view v);
};

// One function per style member, chosen at compile time, so the table can hold plain function
// pointers.
template <auto Member>
void Inherit(Style& s, const Style& parent) {
    s.*Member = parent.*Member;
}

// Sorted by name for the binary search below.
constexpr Property Properties[] = {
    {"clip-path", nullptr, [](Style& s, const Style&, std::string_view v) { s.clipPath = v == "none" ? std::string() : UrlFragment(v); }},
    {"clip-rule", Inherit<&Style::clipRule>, [](Style& s, const Style&, std::string_view v) { Rule(s.clipRule, v); }},
    {"color", Inherit<&Style::color>, [](Style& s, const Style&, std::string_view v) {
         if (const auto c = ParseColor(v)) s.color = *c;
     }},
    {"color-interpolation-filters", Inherit<&Style::linearFilters>, [](Style& s, const Style&, std::string_view v) {
         if (v == "sRGB") s.linearFilters = false;
         if (v == "linearRGB" || v == "auto") s.linearFilters = true;
     }},
    {"display", nullptr, [](Style& s, const Style&, std::string_view v) { s.display = v != "none"; }},
    {"fill", Inherit<&Style::fill>, [](Style& s, const Style&, std::string_view v) {
         if (const auto p = ParsePaint(v)) s.fill = *p;
     }},
    {"fill-opacity", Inherit<&Style::fillOpacity>, [](Style& s, const Style&, std::string_view v) { s.fillOpacity = Opacity(v, s.fillOpacity); }},
    {"fill-rule", Inherit<&Style::fillRule>, [](Style& s, const Style&, std::string_view v) { Rule(s.fillRule, v); }},
    {"filter", nullptr, [](Style& s, const Style&, std::string_view v) { s.filter = v == "none" ? std::string() : std::string(v); }},
    {"flood-color", Inherit<&Style::floodColor>, [](Style& s, const Style&, std::string_view v) {
         // s.color is already this element's own colour here, because ComputeStyle applies color
         // before the other properties.
         if (v == "currentColor") s.floodColor = s.color;
         else if (const auto c = ParseColor(v)) s.floodColor = *c;
     }},
    {"flood-opacity", Inherit<&Style::floodOpacity>, [](Style& s, const Style&, std::string_view v) { s.floodOpacity = Opacity(v, s.floodOpacity); }},
    {"font", nullptr, [](Style& s, const Style& parent, std::string_view v) { FontShorthand(v, s, parent.fontSize); }},
    {"font-family", Inherit<&Style::fontFamily>, [](Style& s, const Style&, std::string_view v) {
         if (!v.empty()) s.fontFamily = std::string(v);
     }},
    {"font-size", Inherit<&Style::fontSize>, [](Style& s, const Style& parent, std::string_view v) {
         // Negative sizes become 0 and huge ones stop at a million. The base is the parent's size
         // and not s.fontSize, so applying the same value twice does not compound it.
         s.fontSize = std::clamp(FontSize(v, parent.fontSize), 0.0, 1e6);
     }},
    {"font-style", Inherit<&Style::italic>, [](Style& s, const Style&, std::string_view v) { s.italic = v == "italic" || v == "oblique"; }},
    {"font-weight", Inherit<&Style::fontWeight>, [](Style& s, const Style& parent, std::string_view v) {
         // Taken from the parent's weight, so a repeated "bolder" does not add up within one
         // element.
         s.fontWeight = FontWeight(v, parent.fontWeight);
     }},
    {"isolation", nullptr, [](Style& s, const Style&, std::string_view v) { s.isolate = v == "isolate"; }},
    {"letter-spacing", Inherit<&Style::letterSpacing>, [](Style& s, const Style&, std::string_view v) { Spacing(s.letterSpacing, s, v); }},
    {"lighting-color", Inherit<&Style::lightingColor>, [](Style& s, const Style&, std::string_view v) {
         if (v == "currentColor") s.lightingColor = s.color;
         else if (const auto c = ParseColor(v)) s.lightingColor = *c;
     }},
    {"marker", nullptr, [](Style& s, const Style&, std::string_view v) { s.markerStart = s.markerMid = s.markerEnd = MarkerUrl(v); }},
    {"marker-end", Inherit<&Style::markerEnd>, [](Style& s, const Style&, std::string_view v) { s.markerEnd = MarkerUrl(v); }},
    {"marker-mid", Inherit<&Style::markerMid>, [](Style& s, const Style&, std::string_view v) { s.markerMid = MarkerUrl(v); }},
    {"marker-start", Inherit<&Style::markerStart>, [](Style& s, const Style&, std::string_view v) { s.markerStart = MarkerUrl(v); }},
    {"mask", nullptr, [](Style& s, const Style&, std::string_view v) { s.mask = v == "none" ? std::string() : UrlFragment(v); }},
    {"mix-blend-mode", nullptr, [](Style& s, const Style&, std::string_view v) {
         if (const auto m = ParseBlendMode(v)) s.blend = *m;
     }},
    {"opacity", Inherit<&Style::opacity>, [](Style& s, const Style&, std::string_view v) { s.opacity = Opacity(v, s.opacity); }},
    {"overflow", nullptr, [](Style& s, const Style&, std::string_view v) { s.overflowVisible = v == "visible" || v == "auto"; }},
    {"paint-order", Inherit<&Style::paintOrder>, [](Style& s, const Style&, std::string_view v) { PaintOrder(s, v); }},
    {"stop-color", Inherit<&Style::stopColor>, [](Style& s, const Style&, std::string_view v) {
         if (v == "currentColor") s.stopColor = s.color;
         else if (const auto c = ParseColor(v)) s.stopColor = *c;
     }},
    {"stop-opacity", Inherit<&Style::stopOpacity>, [](Style& s, const Style&, std::string_view v) { s.stopOpacity = Opacity(v, s.stopOpacity); }},
    {"stroke", Inherit<&Style::stroke>, [](Style& s, const Style&, std::string_view v) {
         if (const auto p = ParsePaint(v)) s.stroke = *p;
     }},
    {"stroke-dasharray", Inherit<&Style::dashArray>, [](Style& s, const Style&, std::string_view v) {
         // An empty array stands for an undashed line.
         if (v == "none") {
             s.dashArray.clear();
             return;
         }
         std::vector<Length> list = ParseLengthList(v);
         bool valid = !list.empty();
         // One negative entry rejects the whole list: "5 -2" keeps the dashes the style had
         // before.
         for (const Length& l : list) valid &= l.value >= 0;
         if (valid) s.dashArray = std::move(list);
     }},
    {"stroke-dashoffset", Inherit<&Style::dashOffset>, [](Style& s, const Style&, std::string_view v) {
         // Kept with its unit, like the dash lengths and the stroke width; no conversion to user
         // units happens here.
         if (const auto l = ParseLength(v)) s.dashOffset = *l;
     }},
    {"stroke-linecap", Inherit<&Style::lineCap>, [](Style& s, const Style&, std::string_view v) {
         if (v == "butt") s.lineCap = LineCap::Butt;
         if (v == "round") s.lineCap = LineCap::Round;
         if (v == "square") s.lineCap = LineCap::Square;
     }},
    {"stroke-linejoin", Inherit<&Style::lineJoin>, [](Style& s, const Style&, std::string_view v) {
         // The joins "miter-clip" and "arcs" are drawn as plain miters.
         if (v == "miter" || v == "miter-clip" || v == "arcs") s.lineJoin = LineJoin::Miter;
         if (v == "round") s.lineJoin = LineJoin::Round;
         if (v == "bevel") s.lineJoin = LineJoin::Bevel;
     }},
    {"stroke-miterlimit", Inherit<&Style::miterLimit>, [](Style& s, const Style&, std::string_view v) {
         // Limits below 1 are ignored, not raised to 1, and NaN fails the comparison too.
         if (const auto n = Number(v); n && *n >= 1) s.miterLimit = *n;
     }},
    {"stroke-opacity", Inherit<&Style::strokeOpacity>, [](Style& s, const Style&, std::string_view v) { s.strokeOpacity = Opacity(v, s.strokeOpacity); }},
    {"stroke-width", Inherit<&Style::strokeWidth>, [](Style& s, const Style&, std::string_view v) {
         // Zero is accepted; a negative width leaves the current one in place.
         if (const auto l = ParseLength(v); l && l->value >= 0) s.strokeWidth = *l;
     }},
    {"text-anchor", Inherit<&Style::textAnchor>, [](Style& s, const Style&, std::string_view v) {
         if (v == "start") s.textAnchor = TextAnchor::Start;
         if (v == "middle") s.textAnchor = TextAnchor::Middle;
         if (v == "end") s.textAnchor = TextAnchor::End;
     }},
    {"visibility", Inherit<&Style::visible>, [](Style& s, const Style&, std::string_view v) { s.visible = v != "hidden" && v != "collapse"; }},
    {"word-spacing", Inherit<&Style::wordSpacing>, [](Style& s, const Style&, std::string_view v) { Spacing(s.wordSpacing, s, v); }},
};

// The strict comparison rejects duplicate names as well as misplaced ones. A name sorts before its
// own extensions, as "stroke" before "stroke-width".
constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(Properties); ++i)
        if (!(Properties[i - 1].name < Properties[i].name)) return false;
    return true;
}
// A misplaced entry would make the binary search miss properties silently; this turns it into a
// build error.
static_assert(Sorted(), "the property table must be sorted by name");

void Apply(Style& s, const Style& parent, std::string_view name, std::string_view raw) {
    const auto* end = std::end(Properties);
    const auto* p = std::lower_bound(std::begin(Properties), end, name,
                                     [](const Property& e, std::string_view n) { return e.name < n; });
    // Trimmed once here, so the table's functions can compare keywords exactly.
    const std::string_view v = TrimSpace(raw);
    // lower_bound returns the first name not less than the one sought, which need not be equal:
    // "font-stretch" lands on "font-style". A name behind the last entry, such as "writing-mode",
    // gives `end`, which must be tested before p is read.
    if (p == end || p->name != name) {
        ApplyTextProperty(s.text, parent.text, name, v);
        return;
    }
    if (v == "inherit" && p->inherit) p->inherit(s, parent);
    else p->apply(s, parent, v);
}

} // namespace

Style ComputeStyle(const SvgDocument& doc, std::uint32_t node, const Style& parent) {
    // Starting from a copy makes inheritance the default: a property the element does not specify
    // keeps the parent's value.
    Style s = parent;
    const Style initial;
    // From here on, properties that do not inherit return to their initial values. Without this, a
    // group's opacity of 0.5 would be copied to its children and applied again, leaving them at
    // 0.25.
    s.display = initial.display;
    s.opacity = initial.opacity;
    // Empty means no reference, the same state that "none" produces in the table.
    s.clipPath.clear();
    s.mask.clear();
    s.filter.clear();
    s.stopColor = initial.stopColor;
    s.stopOpacity = initial.stopOpacity;
    s.overflowVisible = initial.overflowVisible;
    s.floodColor = initial.floodColor;
    s.floodOpacity = initial.floodOpacity;
    s.lightingColor = initial.lightingColor;
    s.blend = initial.blend;
    s.isolate = initial.isolate;
    s.text.ResetNotInherited();
    // Without the attribute the parent's setting carries on; a value other than "preserve"
    // switches it off.
    if (const std::string* space = doc.Node(node).Attribute("xml:space")) s.preserveSpace = *space == "preserve";
    // Colour first, since currentColor in the same element refers to it.
    if (const std::string* color = doc.Property(node, "color")) Apply(s, parent, "color", *color);
    // Ahead of the loop so that em spacings see the final size even where letter-spacing is listed
    // before font-size.
    if (const std::string* size = doc.Property(node, "font-size")) Apply(s, parent, "font-size", *size);
    // Later entries overwrite earlier ones, so the list order decides between a shorthand and its
    // parts: "marker" after "marker-end" replaces the end marker, while the reverse order keeps
    // it.
    for (const auto& [name, value] : doc.specified[node]) Apply(s, parent, name, value);
    return s;
}

} // namespace wk::qzic::svg
