// The XML reader, the CSS parsers and the document's cascade over arbitrary bytes: the tree's
// links are consistent, the limits hold, and reading is deterministic.
#include <cstdlib>
#include <string_view>

#include "formats/svg/css.h"
#include "formats/svg/svg_document.h"
#include "formats/svg/xml_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic::svg;
    XmlLimits limits;
    // Low enough for a small input to reach: 41 nested start tags already pass the depth limit.
    limits.maxDepth = 40;
    limits.maxNodes = 2000;
    const std::span<const std::uint8_t> bytes(data, size);
    const XmlResult result = ReadXml(bytes, limits);
    if (result.error == XmlError::None) {
        const auto& nodes = result.document.nodes;
        Check(!nodes.empty() && nodes.size() <= limits.maxNodes && !nodes[0].isText);
        for (std::uint32_t i = 0; i < nodes.size(); ++i) {
            const XmlNode& n = nodes[i];
            Check((i == 0) == (n.parent == XmlNode::None));
            std::size_t depth = 0;
            for (std::uint32_t p = n.parent; p != XmlNode::None; p = nodes[p].parent) {
                // Checked before nodes[p] is read, so the index is in range. Earlier nodes have
                // passed the same test, so parent indices strictly fall and the walk ends.
                Check(p < i);
                ++depth;
            }
            Check(depth <= limits.maxDepth);
            std::uint32_t last = XmlNode::None;
            for (std::uint32_t c = n.firstChild; c != XmlNode::None; c = nodes[c].nextSibling) {
                Check(c > i && c < nodes.size() && nodes[c].parent == i);
                last = c;
            }
            // For a node without children both sides are None.
            Check(last == n.lastChild);
            Check(n.isText ? n.name.empty() : !n.name.empty());
        }
        const XmlResult again = ReadXml(bytes, limits);
        Check(again.document.nodes.size() == nodes.size());
    }
    // The CSS parsers get the same raw bytes, whether or not they were readable as XML.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<StyleRule> rules;
    std::size_t order = 0;
    ParseStyleSheet(text, rules, order);
    // The counter started at 0 and must advance once for each rule stored.
    Check(order == rules.size());
    for (const StyleRule& rule : rules) Check(!rule.selector.empty());
    for (const Declaration& d : ParseDeclarations(text)) Check(!d.name.empty());
    SvgLimits svgLimits;
    svgLimits.xml = limits;
    // The cascade's results run parallel to the node array, so a node's index must be valid in
    // both, text nodes included.
    if (const auto doc = ParseSvgDocument(bytes, svgLimits)) Check(doc->specified.size() == doc->xml.nodes.size());
    return 0;
}
