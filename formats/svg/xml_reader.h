#pragma once
// A small non-validating XML 1.0 reader for SVG documents. It builds the element tree with
// attributes and character data and nothing more. Of the document type declaration only the
// general entities of the internal subset with literal values are taken (external entities,
// parameter entities and the external subset are never read, nothing is fetched); they, the five
// predefined entities and character references are replaced in attribute values and character
// data, as text. Entity expansion is capped in depth and in size: a document past either cap is
// refused (XmlError::EntityLimit). Processing instructions and comments are dropped. Text arrives as UTF-8, UTF-16 (with byte-order mark) or ISO-8859-1 (declared)
// and is kept as UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wk::qzic::svg {

struct XmlLimits {
    std::size_t maxDepth = 256;       // element nesting
    std::size_t maxNodes = 300'000;   // elements and text runs together
    std::size_t maxAttributes = 4096; // on one element
    std::size_t maxEntities = 1024;             // declared in the internal subset
    std::size_t maxEntityDepth = 8;             // entities inside entities
    std::size_t maxEntityExpansion = 4'000'000; // characters that entity references produce, in all
};

struct XmlAttribute {
    std::string name; // qualified, as written (xlink:href)
    std::string value;
};

struct XmlNode {
    static constexpr std::uint32_t None = 0xFFFFFFFF;
    bool isText = false;
    std::string name;                 // element name as written; empty for text
    std::string text;                 // character data of a text node
    std::vector<XmlAttribute> attributes;
    std::uint32_t parent = None;
    std::uint32_t firstChild = None, lastChild = None, nextSibling = None;
    std::uint32_t previousElement = None; // the element sibling before this node
    std::uint32_t elementIndex = 0;       // among the parent's element children, from 0
    std::uint32_t elementChildren = 0;    // element children of this node

    const std::string* Attribute(std::string_view attributeName) const noexcept;
    // The local part of the name (behind a prefix and its colon).
    std::string_view LocalName() const noexcept;
    std::string_view Prefix() const noexcept;
};

struct XmlDocument {
    std::vector<XmlNode> nodes; // nodes[0] is the root element
    bool truncated = false;     // a limit was reached: what follows it was dropped
};

enum class XmlError { None, Encoding, Syntax, NoRoot, EntityLimit };

struct XmlResult {
    XmlDocument document;
    XmlError error = XmlError::None;
    std::size_t errorOffset = 0;
};

// The whole document. A syntax error gives no document; a limit that is reached keeps what
// was read before it (the document is then marked as truncated).
XmlResult ReadXml(std::span<const std::uint8_t> bytes, const XmlLimits& limits = {});

// The document as UTF-8: a UTF-8 byte-order mark removed, UTF-16 with byte-order mark
// converted, and ISO-8859-1 (when the declaration says so) widened. Nothing on failure.
std::optional<std::string> DocumentAsUtf8(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of a code point (U+FFFD for one that is not a scalar value).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace wk::qzic::svg
