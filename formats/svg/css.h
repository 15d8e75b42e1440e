#pragma once
// CSS for SVG documents: declaration lists (the style attribute) and style sheets whose rules
// select by type, class, id, attribute presence, the universal selector, :first-child and the
// descendant and child combinators. Anything else makes its rule match nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/svg/xml_reader.h"

namespace wk::qzic::svg {

struct Declaration {
    std::string name;
    std::string value;
    bool important = false;
};

std::vector<Declaration> ParseDeclarations(std::string_view text);

struct CompoundSelector {
    std::string type; // empty or "*" for any
    std::string id;
    std::vector<std::string> classes;
    std::vector<std::string> attributes; // [name]
    std::vector<std::pair<std::string, std::string>> attributeValues; // [name=value]
    bool firstChild = false;
    char combinator = ' '; // how it relates to the compound before it: ' ' descendant, '>' child
};

struct StyleRule {
    std::vector<CompoundSelector> selector; // leftmost first
    std::uint32_t specificity = 0;          // ids × 65536 + classes × 256 + types
    std::size_t order = 0;
    std::vector<Declaration> declarations;
};

// Appends the rules of a sheet; `order` numbers them through all sheets of a document.
void ParseStyleSheet(std::string_view text, std::vector<StyleRule>& rules, std::size_t& order);

bool Matches(const std::vector<CompoundSelector>& selector, const XmlDocument& doc, std::uint32_t node);

} // namespace wk::qzic::svg
