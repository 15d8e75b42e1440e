#include "formats/svg/svg_style.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<double> Number(std::string_view v) {
    v = Trim(v);
    const std::optional<double> n = ReadNumber(v);
    if (!n) return std::nullopt;
    if (!v.empty() && v.front() == '%') return *n / 100;
    return n;
}

double Opacity(std::string_view v, double otherwise) {
    const std::optional<double> n = Number(v);
    return n ? std::clamp(*n, 0.0, 1.0) : otherwise;
}

// A font size in user units: absolute units, keywords, and em, ex and % of the parent's.
double FontSize(std::string_view v, double parent) {
    v = Trim(v);
    static constexpr std::pair<std::string_view, double> keywords[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18}, {"x-large", 24}, {"xx-large", 32}};
    for (const auto& [name, size] : keywords)
        if (v == name) return size;
    if (v == "larger") return parent * 1.2;
    if (v == "smaller") return parent / 1.2;
    const std::optional<Length> l = ParseLength(v);
    if (!l) return parent;
    return ToUserUnits(*l, parent, parent);
}

int FontWeight(std::string_view v, int parent) {
    v = Trim(v);
    if (v == "normal") return 400;
    if (v == "bold") return 700;
    if (v == "bolder") return std::min(900, parent + 300);
    if (v == "lighter") return std::max(100, parent - 300);
    const std::optional<double> n = Number(v);
    if (!n || std::isnan(*n)) return parent;
    return static_cast<int>(std::clamp(*n, 1.0, 1000.0));
}

// "font: italic bold 12px/30px Georgia, serif": style, weight, size and family are taken.
void FontShorthand(std::string_view v, Style& s, double parentSize) {
    v = Trim(v);
    while (!v.empty()) {
        const std::size_t end = v.find(' ');
        const std::string_view word = v.substr(0, end);
        if (word == "italic" || word == "oblique") s.italic = true;
        else if (word == "bold" || word == "bolder" || word == "lighter" || (word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word[1] == '0'))
            s.fontWeight = FontWeight(word, s.fontWeight);
        else if (word == "normal" || word == "small-caps") {
        } else if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '.')) {
            s.fontSize = FontSize(word.substr(0, word.find('/')), parentSize);
            if (end != std::string_view::npos) s.fontFamily = std::string(Trim(v.substr(end + 1)));
            return;
        } else {
            return;
        }
        if (end == std::string_view::npos) return;
        v = Trim(v.substr(end + 1));
    }
}

std::string MarkerUrl(std::string_view v) {
    return std::string(Trim(v)) == "none" ? std::string() : UrlFragment(v);
}

void Apply(Style& s, const Style& parent, std::string_view name, std::string_view raw) {
    const std::string_view v = Trim(raw);
    const bool inherit = v == "inherit";
    // Each property: "inherit" copies the parent's value, anything that does not parse is ignored.
#define QZ_INHERIT(member) \
    if (inherit) { \
        s.member = parent.member; \
        return; \
    }
    if (name == "fill") {
        QZ_INHERIT(fill)
        if (const auto p = ParsePaint(v)) s.fill = *p;
    } else if (name == "stroke") {
        QZ_INHERIT(stroke)
        if (const auto p = ParsePaint(v)) s.stroke = *p;
    } else if (name == "fill-opacity") {
        QZ_INHERIT(fillOpacity)
        s.fillOpacity = Opacity(v, s.fillOpacity);
    } else if (name == "stroke-opacity") {
        QZ_INHERIT(strokeOpacity)
        s.strokeOpacity = Opacity(v, s.strokeOpacity);
    } else if (name == "opacity") {
        QZ_INHERIT(opacity)
        s.opacity = Opacity(v, s.opacity);
    } else if (name == "fill-rule") {
        QZ_INHERIT(fillRule)
        if (v == "evenodd") s.fillRule = FillRule::EvenOdd;
        if (v == "nonzero") s.fillRule = FillRule::NonZero;
    } else if (name == "clip-rule") {
        QZ_INHERIT(clipRule)
        if (v == "evenodd") s.clipRule = FillRule::EvenOdd;
        if (v == "nonzero") s.clipRule = FillRule::NonZero;
    } else if (name == "stroke-width") {
        QZ_INHERIT(strokeWidth)
        if (const auto l = ParseLength(v); l && l->value >= 0) s.strokeWidth = *l;
    } else if (name == "stroke-linecap") {
        QZ_INHERIT(lineCap)
        if (v == "butt") s.lineCap = LineCap::Butt;
        if (v == "round") s.lineCap = LineCap::Round;
        if (v == "square") s.lineCap = LineCap::Square;
    } else if (name == "stroke-linejoin") {
        QZ_INHERIT(lineJoin)
        if (v == "miter" || v == "miter-clip" || v == "arcs") s.lineJoin = LineJoin::Miter;
        if (v == "round") s.lineJoin = LineJoin::Round;
        if (v == "bevel") s.lineJoin = LineJoin::Bevel;
    } else if (name == "stroke-miterlimit") {
        QZ_INHERIT(miterLimit)
        if (const auto n = Number(v); n && *n >= 1) s.miterLimit = *n;
    } else if (name == "stroke-dasharray") {
        QZ_INHERIT(dashArray)
        if (v == "none") {
            s.dashArray.clear();
        } else {
            std::vector<Length> list = ParseLengthList(v);
            bool valid = !list.empty();
            for (const Length& l : list) valid &= l.value >= 0;
            if (valid) s.dashArray = std::move(list);
        }
    } else if (name == "stroke-dashoffset") {
        QZ_INHERIT(dashOffset)
        if (const auto l = ParseLength(v)) s.dashOffset = *l;
    } else if (name == "color") {
        QZ_INHERIT(color)
        if (const auto c = ParseColor(v)) s.color = *c;
    } else if (name == "font-family") {
        QZ_INHERIT(fontFamily)
        if (!v.empty()) s.fontFamily = std::string(v);
    } else if (name == "font-size") {
        QZ_INHERIT(fontSize)
        s.fontSize = std::clamp(FontSize(v, parent.fontSize), 0.0, 1e6);
    } else if (name == "font-weight") {
        QZ_INHERIT(fontWeight)
        s.fontWeight = FontWeight(v, parent.fontWeight);
    } else if (name == "font-style") {
        QZ_INHERIT(italic)
        s.italic = v == "italic" || v == "oblique";
    } else if (name == "font") {
        FontShorthand(v, s, parent.fontSize);
    } else if (name == "text-anchor") {
        QZ_INHERIT(textAnchor)
        if (v == "start") s.textAnchor = TextAnchor::Start;
        if (v == "middle") s.textAnchor = TextAnchor::Middle;
        if (v == "end") s.textAnchor = TextAnchor::End;
    } else if (name == "letter-spacing") {
        QZ_INHERIT(letterSpacing)
        if (const auto l = ParseLength(v)) s.letterSpacing = l->unit == Unit::Em ? l->value * s.fontSize : l->value;
        if (v == "normal") s.letterSpacing = 0;
    } else if (name == "word-spacing") {
        QZ_INHERIT(wordSpacing)
        if (const auto l = ParseLength(v)) s.wordSpacing = l->unit == Unit::Em ? l->value * s.fontSize : l->value;
        if (v == "normal") s.wordSpacing = 0;
    } else if (name == "visibility") {
        QZ_INHERIT(visible)
        s.visible = v != "hidden" && v != "collapse";
    } else if (name == "display") {
        s.display = v != "none";
    } else if (name == "clip-path") {
        s.clipPath = v == "none" ? std::string() : UrlFragment(v);
    } else if (name == "mask") {
        s.mask = v == "none" ? std::string() : UrlFragment(v);
    } else if (name == "filter") {
        s.filter = v == "none" ? std::string() : UrlFragment(v);
    } else if (name == "stop-color") {
        if (inherit) s.stopColor = parent.stopColor;
        else if (v == "currentColor") s.stopColor = s.color;
        else if (const auto c = ParseColor(v)) s.stopColor = *c;
    } else if (name == "stop-opacity") {
        s.stopOpacity = inherit ? parent.stopOpacity : Opacity(v, s.stopOpacity);
    } else if (name == "overflow") {
        s.overflowVisible = v == "visible" || v == "auto";
    } else if (name == "marker-start") {
        QZ_INHERIT(markerStart)
        s.markerStart = MarkerUrl(v);
    } else if (name == "marker-mid") {
        QZ_INHERIT(markerMid)
        s.markerMid = MarkerUrl(v);
    } else if (name == "marker-end") {
        QZ_INHERIT(markerEnd)
        s.markerEnd = MarkerUrl(v);
    } else if (name == "marker") {
        s.markerStart = s.markerMid = s.markerEnd = MarkerUrl(v);
    } else {
        ApplyTextProperty(s.text, parent.text, name, v);
    }
#undef QZ_INHERIT
}

} // namespace

Style ComputeStyle(const SvgDocument& doc, std::uint32_t node, const Style& parent) {
    Style s = parent;
    const Style initial;
    s.display = initial.display;
    s.opacity = initial.opacity;
    s.clipPath.clear();
    s.mask.clear();
    s.filter.clear();
    s.stopColor = initial.stopColor;
    s.stopOpacity = initial.stopOpacity;
    s.overflowVisible = initial.overflowVisible;
    s.text.ResetNotInherited();
    if (const std::string* space = doc.Node(node).Attribute("xml:space")) s.preserveSpace = *space == "preserve";
    // Colour first, since currentColor in the same element refers to it.
    if (const std::string* color = doc.Property(node, "color")) Apply(s, parent, "color", *color);
    if (const std::string* size = doc.Property(node, "font-size")) Apply(s, parent, "font-size", *size);
    for (const auto& [name, value] : doc.specified[node]) Apply(s, parent, name, value);
    return s;
}

} // namespace wk::qzic::svg
