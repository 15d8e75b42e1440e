#pragma once
// CSS for SVG documents: declaration lists (the style attribute) and style sheets whose rules
// select by the selectors of Selectors Level 3 that a static document can answer: type, class,
// id, universal, the attribute tests ([a], =, ~=, |=, ^=, $=, *=), :first-child, :last-child,
// :only-child, :nth-child(), :nth-last-child(), :root and :not() of one simple selector, with
// the descendant, child, adjacent (+) and general sibling (~) combinators. Anything else
// (pseudo-elements, :hover and the like) makes its rule match nothing.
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

struct AttributeTest {
    enum class Op : std::uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring } op = Op::Exists;
    std::string name, value;
};

// A structural pseudo-class: the element is the (a·k + b)-th child for some k ≥ 0, counted from
// the first (or, with fromEnd, the last) element child.
struct ChildPosition {
    std::int64_t a = 0, b = 1;
    bool fromEnd = false;
};

struct CompoundSelector {
    std::string type; // empty or "*" for any
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeTest> attributes;
    std::vector<ChildPosition> positions;
    bool root = false;
    std::vector<CompoundSelector> negations; // :not(), each one simple selector
    // How it relates to the compound before it: ' ' descendant, '>' child, '+' next sibling,
    // '~' later sibling.
    char combinator = ' ';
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
