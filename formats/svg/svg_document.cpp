/*
 * Turns SVG bytes into an element tree whose elements carry their specified properties in order of
 * precedence, and answers lookups on it. ParseSvgDocument reads the XML, marks the SVG elements,
 * then goes over the nodes twice: first for ids and style sheets, then to build the property
 * lists. The rules have to be gathered and sorted before the second pass, because a style element
 * may stand after the elements it matches. Property reads a list from its end, so the order of
 * appending is what decides the cascade.
 */
#include "formats/svg/svg_document.h"

#include <algorithm>

namespace wk::qzic::svg {

namespace {

// The search is linear, so the order here has no meaning. "transform" is listed, yet
// ParseSvgDocument keeps the attribute out of the property lists; only a transform declared in CSS
// gets into them, and the attribute is reached through Attr.
constexpr std::string_view presentationAttributes[] = {
    "alignment-baseline", "baseline-shift", "clip", "clip-path", "clip-rule", "color", "color-interpolation",
    "color-interpolation-filters", "color-rendering", "direction", "display", "dominant-baseline",
    "fill", "fill-opacity", "fill-rule", "filter", "flood-color", "flood-opacity", "font", "font-family",
    "font-size", "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight",
    "font-kerning", "glyph-orientation-vertical", "image-rendering", "kerning", "letter-spacing", "lighting-color", "marker", "marker-end", "marker-mid",
    "marker-start", "mask", "opacity", "overflow", "paint-order", "pointer-events", "shape-rendering",
    "stop-color", "stop-opacity", "stroke", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap",
    "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "stroke-width", "text-anchor",
    "text-decoration", "text-orientation", "text-rendering", "unicode-bidi", "visibility", "word-spacing", "writing-mode",
    "mix-blend-mode", "isolation", "mask-type", "transform"};

} // namespace

bool IsPresentationAttribute(std::string_view name) noexcept {
    return std::find(std::begin(presentationAttributes), std::end(presentationAttributes), name) !=
           std::end(presentationAttributes);
}

std::optional<std::uint32_t> SvgDocument::Find(std::string_view id) const {
    const auto it = ids.find(std::string(id));
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

const std::string* SvgDocument::Property(std::uint32_t node, std::string_view name) const noexcept {
    // `node` has to be a valid index, as nothing checks it. Text nodes have an empty list and so
    // give null.
    const auto& list = specified[node];
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

const std::string* SvgDocument::Attr(std::uint32_t node, std::string_view name) const noexcept {
    const XmlNode& n = xml.nodes[node];
    if (const std::string* v = n.Attribute(name)) return v;
    if (name == "href") return n.Attribute("xlink:href");
    return nullptr;
}

bool SvgDocument::IsSvg(std::uint32_t node) const noexcept { return node < svgElements.size() && svgElements[node]; }

namespace {

constexpr std::string_view SvgNamespace = "http://www.w3.org/2000/svg";

// The namespace an element's prefix is bound to, from the nearest declaration; null without one.
const std::string* NamespaceOf(const XmlDocument& xml, std::uint32_t node) {
    const std::string_view prefix = xml.nodes[node].Prefix();
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    // The walk starts at the element itself, so its own declaration hides one on an ancestor.
    for (std::uint32_t n = node; n != XmlNode::None; n = xml.nodes[n].parent)
        if (const std::string* v = xml.nodes[n].Attribute(attribute)) return v;
    return nullptr;
}

std::vector<bool> SvgElements(const XmlDocument& xml) {
    std::vector<bool> svg(xml.nodes.size(), false);
    for (std::uint32_t i = 0; i < xml.nodes.size(); ++i) {
        const XmlNode& n = xml.nodes[i];
        if (n.isText) continue;
        const std::string* ns = NamespaceOf(xml, i);
        svg[i] = ns ? *ns == SvgNamespace : n.Prefix().empty() || n.Prefix() == "svg";
    }
    return svg;
}

} // namespace

std::optional<SvgDocument> ParseSvgDocument(std::span<const std::uint8_t> bytes, const SvgLimits& limits) {
    XmlResult parsed = ReadXml(bytes, limits.xml);
    if (parsed.error != XmlError::None) return std::nullopt;
    SvgDocument doc;
    doc.xml = std::move(parsed.document);
    doc.svgElements = SvgElements(doc.xml);
    // IsSvg checks the index, so a document with no nodes stops here before Tag(0) would read past
    // the end.
    if (!doc.IsSvg(0) || doc.Tag(0) != "svg") return std::nullopt;
    const std::size_t count = doc.xml.nodes.size();

    std::vector<StyleRule> rules;
    // Declared outside the loop so that one count can run through the sheets; the sort below uses
    // it to break ties.
    std::size_t order = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const XmlNode& n = doc.xml.nodes[i];
        if (n.isText) continue;
        if (const std::string* id = n.Attribute("id")) doc.ids.emplace(*id, i); // the first of an id wins
        if (doc.IsSvg(i) && n.LocalName() == "style") {
            const std::string* type = n.Attribute("type");
            // A missing or empty type counts as CSS; any other value must match exactly, case
            // included.
            if (type && !type->empty() && *type != "text/css") continue;
            std::string sheet;
            // The sheet's text may be split over several child nodes, so it is joined before
            // parsing; a rule could otherwise be cut in two.
            for (std::uint32_t c = n.firstChild; c != XmlNode::None; c = doc.xml.nodes[c].nextSibling)
                if (doc.xml.nodes[c].isText) sheet += doc.xml.nodes[c].text;
            ParseStyleSheet(sheet, rules, order);
        }
    }
    // The cut comes before the sort, so it drops the tail of the list as gathered, not the least
    // specific rules.
    if (rules.size() > limits.maxStyleRules) rules.resize(limits.maxStyleRules);
    std::erase_if(rules, [&](const StyleRule& r) { return r.selector.size() > limits.maxSelectorParts; });
    // Weakest first, since later entries win: a rule of specificity 10 and order 2 lands after one
    // of specificity 1 and order 5, and overrides it.
    std::stable_sort(rules.begin(), rules.end(), [](const StyleRule& a, const StyleRule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });

    doc.specified.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const XmlNode& n = doc.xml.nodes[i];
        if (n.isText) continue;
        auto& list = doc.specified[i];
        // Held back and appended last, so these beat the normal declarations. Among themselves
        // they keep the order rules, then style attribute.
        std::vector<std::pair<std::string, std::string>> important;
        for (const XmlAttribute& a : n.attributes)
            if (IsPresentationAttribute(a.name) && a.name != "transform") list.emplace_back(a.name, a.value);
        for (const StyleRule& rule : rules) {
            if (!Matches(rule.selector, doc.xml, i)) continue;
            for (const Declaration& d : rule.declarations)
                (d.important ? important : list).emplace_back(d.name, d.value);
        }
        if (const std::string* style = n.Attribute("style"))
            for (Declaration& d : ParseDeclarations(*style))
                (d.important ? important : list).emplace_back(std::move(d.name), std::move(d.value));
        for (auto& p : important) list.push_back(std::move(p));
    }
    return doc;
}

} // namespace wk::qzic::svg
