#pragma once
// A parsed SVG document: the element tree, each element's specified properties after the
// cascade (presentation attributes, then style-sheet rules by specificity and order, then the
// style attribute, then !important declarations), and the elements by id.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/svg/css.h"
#include "formats/svg/xml_reader.h"

namespace wk::qzic::svg {

struct SvgLimits {
    XmlLimits xml;
    std::size_t maxStyleRules = 2048;
    std::size_t maxSelectorParts = 8;
};

struct SvgDocument {
    XmlDocument xml;
    std::uint32_t root = 0; // the outermost svg element
    // Per node: property name and value, in rising precedence (the last one found wins).
    std::vector<std::vector<std::pair<std::string, std::string>>> specified;
    std::unordered_map<std::string, std::uint32_t> ids;
    // Per node: an element of the SVG namespace, by its prefix's declaration (xmlns or
    // xmlns:prefix on it or an ancestor); without any declaration no prefix, or "svg", counts.
    std::vector<bool> svgElements;

    const XmlNode& Node(std::uint32_t i) const noexcept { return xml.nodes[i]; }
    // The element an id names; nothing for an unknown id.
    std::optional<std::uint32_t> Find(std::string_view id) const;
    // The specified value of a property, or null.
    const std::string* Property(std::uint32_t node, std::string_view name) const noexcept;
    // An attribute that is not a property (x, d, href ...); "href" also finds xlink:href.
    const std::string* Attr(std::uint32_t node, std::string_view name) const noexcept;
    // An element in the SVG namespace.
    bool IsSvg(std::uint32_t node) const noexcept;
    std::string_view Tag(std::uint32_t node) const noexcept { return xml.nodes[node].LocalName(); }
};

// Nothing when the bytes are no well-formed XML or their root is not an svg element.
std::optional<SvgDocument> ParseSvgDocument(std::span<const std::uint8_t> bytes, const SvgLimits& limits = {});

// Whether a name is one of the presentation attributes that take part in the cascade.
bool IsPresentationAttribute(std::string_view name) noexcept;

} // namespace wk::qzic::svg
