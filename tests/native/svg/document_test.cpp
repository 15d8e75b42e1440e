// The XML reader's edge cases and the style cascade, each as a table of documents.
#include <gtest/gtest.h>

#include <string>

#include "formats/svg/svg_document.h"
#include "formats/svg/svg_style.h"

namespace wk::qzic::svg {
namespace {

// Borrows the string's bytes without copying, so the span must not outlive the string; a temporary
// lasts to the end of the full expression. The length comes from the string, not from a
// terminator, so the zero bytes of the UTF-16 documents count.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The text of the root's attribute `a` and of its first text child, or "error".
std::string Read(const std::string& doc, const XmlLimits& limits = {}) {
    const XmlResult r = ReadXml(Bytes(doc), limits);
    // Every kind of XmlError becomes the same word, so the tables check that a document is refused
    // but not for which reason. The nodes are touched only after this check.
    if (r.error != XmlError::None) return "error";
    const XmlNode& root = r.document.nodes[0];
    std::string out = root.name;
    // A missing attribute adds nothing to the output, while an empty one would add " a=", so the
    // two can be told apart.
    if (const std::string* a = root.Attribute("a")) out += " a=" + *a;
    // Follows the sibling links through all direct children in document order, text and elements
    // alike. Grandchildren are not printed: <svg><a><b/></a></svg> gives "svg <a>".
    for (std::uint32_t c = root.firstChild; c != XmlNode::None; c = r.document.nodes[c].nextSibling)
        out += r.document.nodes[c].isText ? " text=" + r.document.nodes[c].text : " <" + r.document.nodes[c].name + ">";
    // Truncation is not an error: the nodes read up to the limit are printed first, then this
    // mark.
    if (r.document.truncated) out += " truncated";
    return out;
}

// The document is a std::string because the UTF-16 rows contain zero bytes, at which a plain C
// string would end. Those rows pass their length explicitly: 26 is the 2-byte mark and 12
// characters of 2 bytes.
struct XmlCase {
    std::string doc;
    std::string expected;
};

// Expected values are in the form Read writes, with characters in UTF-8, so the Latin-1 byte E9
// comes back as C3 A9. Text on both sides of a comment, a processing instruction or a CDATA
// section joins into one node, hence "text=123". References that cannot be resolved stay as
// written. In the nested entity row, a uses b before b is declared, so expansion has to wait until
// the reference is used. In the long row each level is ten times the one before: l0 has 3
// characters, so l7 would have 30,000,000.
const XmlCase xmlCases[] = {
    {"<svg a='1'/>", "svg a=1"},
    {"<?xml version='1.0'?><!-- x --><svg a=\"&lt;&amp;&gt;&quot;&apos;\"/>", "svg a=<&>\"'"},
    {"<svg a='&#65;&#x42;&#x1F600;'/>", "svg a=AB\xF0\x9F\x98\x80"},
    {"<svg a='x\ty\nz'/>", "svg a=x y z"},                              // attribute white space
    {"<svg>a<![CDATA[<b>&amp;]]>c</svg>", "svg text=a<b>&amp;c"},       // CDATA kept as written
    {"<svg>1<?pi data?>2<!--c-->3</svg>", "svg text=123"},
    {"<!DOCTYPE svg [<!ENTITY e 'boom'> <!ATTLIST svg a CDATA 'd'>]><svg a='&e;'/>", "svg a=boom"}, // attribute defaults are not read
    {"<!DOCTYPE svg [<!ENTITY ns 'http://www.w3.org/2000/svg'><!ENTITY st 'fill:#F00;&amp;'>]><svg a='&ns;'>&st;</svg>",
     "svg a=http://www.w3.org/2000/svg text=fill:#F00;&"},                // Illustrator's entities, in text and attributes
    {"<!DOCTYPE svg [<!ENTITY a 'x&b;'><!ENTITY b 'y'><!ENTITY a 'second'>]><svg a='&a;'/>", "svg a=xy"}, // nested; the first binds
    {"<!DOCTYPE svg [<!-- <!ENTITY c 'no'> --><!ENTITY % p 'no'>]><svg a='&c;&p;'/>", "svg a=&c;&p;"}, // comments, parameter entities
    {"<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg a='&x;'/>", "svg a=&x;"}, // external entities are never read
    {"<!DOCTYPE svg [<!ENTITY r '&r;'>]><svg a='&r;'/>", "error"},        // an entity inside itself
    {"<!DOCTYPE svg [<!ENTITY l0 'lol'><!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'>"
     "<!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'><!ENTITY l3 '&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;'>"
     "<!ENTITY l4 '&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;'><!ENTITY l5 '&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;'>"
     "<!ENTITY l6 '&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;'><!ENTITY l7 '&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;'>]>"
     "<svg>&l7;</svg>", "error"},                                         // a billion laughs stop at the size cap
    {"<!DOCTYPE svg SYSTEM \"http://example.com/x.dtd\"><svg/>", "svg"},  // nothing fetched
    {"<svg a='&unknown;&#xZZ;&'/>", "svg a=&unknown;&#xZZ;&"},
    {"<svg><g></svg>", "error"},                                         // mismatched tags
    {"<svg a='1' a='2'/>", "error"},                                     // duplicate attribute
    {"<svg a=1/>", "error"},                                             // unquoted value
    {"<svg a='<'/>", "error"},
    {"<svg", "error"},
    {"   ", "error"},
    {"<svg/>trailing junk <", "svg"},                                    // what follows the root is not read
    {"\xEF\xBB\xBF<svg a='\xC3\xA9'/>", "svg a=\xC3\xA9"},                // UTF-8 with its mark
    {"<?xml version='1.0' encoding='ISO-8859-1'?><svg a='\xE9'/>", "svg a=\xC3\xA9"},
    {std::string("\xFF\xFE<\0s\0v\0g\0 \0a\0=\0'\0\xE9\0'\0/\0>\0", 26), "svg a=\xC3\xA9"}, // UTF-16LE
    {std::string("\xFE\xFF\0<\0s\0v\0g\0/\0>", 14), "svg"},              // UTF-16BE
};

TEST(XmlReader, EdgeCases) {
    for (const XmlCase& c : xmlCases) EXPECT_EQ(Read(c.doc), c.expected) << c.doc;
}

// Reaching a limit ends the reading altogether. With depth 3, svg, a and b fit and c does not; e,
// though shallow enough, is missing too because it comes after c.
TEST(XmlReader, LimitsKeepWhatCameBefore) {
    XmlLimits limits;
    limits.maxDepth = 3;
    EXPECT_EQ(Read("<svg><a><b><c><d/></c></b></a><e/></svg>", limits), "svg <a> truncated");
    // Restores the default depth, so that only the node count can stop the next document. The root
    // counts as a node: svg, a and b make 3.
    limits = {};
    limits.maxNodes = 3;
    EXPECT_EQ(Read("<svg><a/><b/><c/><d/></svg>", limits), "svg <a> <b> truncated");
    // Deep nesting does not recurse without bound.
    std::string deep;
    // None of these elements is closed, which would be an error if the reader got to the end. The
    // default limits stop it earlier, so the result is truncated instead.
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    EXPECT_EQ(Read("<svg>" + deep), "svg <g> truncated");
}

// The computed value of one property on the element with id "t".
std::string Computed(const std::string& doc, const std::string& property) {
    const std::optional<SvgDocument> d = ParseSvgDocument(Bytes(doc));
    // This text and the next match no expected value, so a broken row shows up as such and not as
    // a wrong style.
    if (!d) return "no document";
    const std::optional<std::uint32_t> target = d->Find("t");
    if (!target) return "no target";
    // Styles computed down the tree from the root.
    std::vector<std::uint32_t> chain;
    // The walk goes upwards from the target, and inserting at the front turns it round: for svg >
    // g > rect the chain is svg, g, rect.
    for (std::uint32_t n = *target; n != XmlNode::None; n = d->Node(n).parent) chain.insert(chain.begin(), n);
    Style style;
    // Each result is the parent style of the next step, so the root must come first; the root
    // itself starts from a default Style. With font sizes 20, 150% and 2em the steps give 20, 30
    // and 60.
    for (std::uint32_t n : chain) style = ComputeStyle(*d, n, style);
    // Shows the paint as it is stored: currentColor is not replaced by the colour, and a url is
    // printed without the fallback that followed it. Colours are written as lower-case hex with
    // two digits a channel, the form the table uses.
    auto colour = [](const Paint& p) {
        if (p.kind == Paint::Kind::None) return std::string("none");
        if (p.kind == Paint::Kind::Url) return "url(" + p.url + ")";
        if (p.kind == Paint::Kind::CurrentColor) return std::string("currentColor");
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p.color.r, p.color.g, p.color.b);
        return std::string(buf);
    };
    if (property == "fill") return colour(style.fill);
    if (property == "stroke") return colour(style.stroke);
    // std::to_string writes six decimals and the cut drops digits without rounding: 0.5 is
    // "0.500000" and becomes "0.50". Font sizes keep five characters, so that 60 reads "60.00".
    if (property == "opacity") return std::to_string(style.opacity).substr(0, 4);
    if (property == "font-size") return std::to_string(style.fontSize).substr(0, 5);
    if (property == "display") return style.display ? "inline" : "none";
    if (property == "stroke-width") return std::to_string(style.strokeWidth.value).substr(0, 4);
    // A property without a branch above ends here and fails its row, so a row on a new property
    // needs a branch first.
    return "?";
}

struct CascadeCase {
    const char* doc;
    const char* property;
    const char* expected;
};

// Black is the initial fill, so #000000 in a row whose rule sets red means that the rule did not
// apply. In :nth-child(-n+2), n = 0 and 1 give positions 2 and 1, and the target is second, so it
// matches. rect:not(.a) weighs one class and one type, which beats the later .c with one class.
// White space after the target does not stop it from being :last-child. An invalid declaration
// leaves the earlier one in force: stroke-width stays 3 after -1.
const CascadeCase cascadeCases[] = {
    {"<svg><rect id='t'/></svg>", "fill", "#000000"},
    {"<svg fill='red'><g><rect id='t'/></g></svg>", "fill", "#ff0000"},                 // inherited
    {"<svg opacity='0.5'><rect id='t'/></svg>", "opacity", "1.00"},                     // not inherited
    {"<svg><rect id='t' fill='red' style='fill:blue'/></svg>", "fill", "#0000ff"},      // style over attribute
    {"<svg><style>rect{fill:lime}</style><rect id='t' fill='red'/></svg>", "fill", "#00ff00"}, // sheet over attribute
    {"<svg><style>rect{fill:lime}</style><rect id='t' style='fill:red'/></svg>", "fill", "#ff0000"},
    {"<svg><style>rect{fill:lime!important}</style><rect id='t' style='fill:red'/></svg>", "fill", "#00ff00"},
    {"<svg><style>#t{fill:red} .c{fill:lime}</style><rect id='t' class='c'/></svg>", "fill", "#ff0000"}, // id beats class
    {"<svg><style>.c{fill:red} rect{fill:lime}</style><rect id='t' class='c'/></svg>", "fill", "#ff0000"}, // class beats type
    {"<svg><style>rect{fill:red} rect{fill:lime}</style><rect id='t'/></svg>", "fill", "#00ff00"}, // later wins
    {"<svg><style>g rect{fill:red}</style><g><a><rect id='t'/></a></g></svg>", "fill", "#ff0000"}, // descendant
    {"<svg><style>g>rect{fill:red}</style><g><a><rect id='t'/></a></g></svg>", "fill", "#000000"}, // not a child
    {"<svg><style>g > rect:first-child{fill:red}</style><g><rect/><rect id='t'/></g></svg>", "fill", "#000000"},
    {"<svg><style>.a.b{fill:red}</style><rect id='t' class='b a'/></svg>", "fill", "#ff0000"},
    {"<svg><style>rect[rx]{fill:red}</style><rect id='t' rx='2'/></svg>", "fill", "#ff0000"},
    {"<svg><style>rect+rect{fill:red}</style><rect/><rect id='t'/></svg>", "fill", "#ff0000"},  // adjacent sibling
    {"<svg><style>circle+rect{fill:red}</style><circle/><g/><rect id='t'/></svg>", "fill", "#000000"},
    {"<svg><style>circle~rect{fill:red}</style><circle/><g/>text<rect id='t'/></svg>", "fill", "#ff0000"}, // general sibling
    {"<svg><style>rect~circle{fill:red}</style><circle/><rect id='t'/></svg>", "fill", "#000000"},
    {"<svg><style>g rect:last-child{fill:red}</style><g><rect/><rect id='t'/> </g></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:only-child{fill:red}</style><g><rect id='t'/></g></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:nth-child(2n+1){fill:red}</style><g><rect/><rect/><rect id='t'/></g></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:nth-child(even){fill:red}</style><g><rect/><rect/><rect id='t'/></g></svg>", "fill", "#000000"},
    {"<svg><style>rect:nth-child(-n+2){fill:red}</style><g><rect/><rect id='t'/><rect/></g></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:nth-last-child(3){fill:red}</style><g><rect id='t'/><rect/><rect/></g></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:not(.c){fill:red}</style><rect id='t' class='c'/></svg>", "fill", "#000000"},
    {"<svg><style>rect:not([x]){fill:red}</style><rect id='t'/></svg>", "fill", "#ff0000"},
    {"<svg><style>rect:not(.a) {fill:lime} .c{fill:red}</style><rect id='t' class='c'/></svg>", "fill", "#00ff00"}, // :not() counts its argument
    {"<svg><style>:root rect{fill:red}</style><rect id='t'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[id^=pre]{fill:red}</style><rect id='t' class='x'/><rect id='pret'/></svg>", "fill", "#000000"},
    {"<svg><style>[class^=ab]{fill:red}</style><rect id='t' class='abc'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[class$=bc]{fill:red}</style><rect id='t' class='abc'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[class*=b]{fill:red}</style><rect id='t' class='abc'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[class~=b]{fill:red}</style><rect id='t' class='a b c'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[class~=b]{fill:red}</style><rect id='t' class='abc'/></svg>", "fill", "#000000"},
    {"<svg><style>[lang|=en]{fill:red}</style><rect id='t' lang='en-GB'/></svg>", "fill", "#ff0000"},
    {"<svg><style>[lang|=en]{fill:red}</style><rect id='t' lang='english'/></svg>", "fill", "#000000"},
    {"<svg><style>rect::before{fill:red} rect:hover{fill:red}</style><rect id='t'/></svg>", "fill", "#000000"}, // unsupported: no match
    {"<svg><style type='text/sass'>rect{fill:red}</style><rect id='t'/></svg>", "fill", "#000000"},
    {"<svg><style>/* rect{fill:red} */ @media print{rect{fill:red}}</style><rect id='t'/></svg>", "fill", "#000000"},
    {"<svg color='#0f0'><rect id='t' fill='currentColor'/></svg>", "fill", "currentColor"},
    {"<svg fill='red'><g fill='blue'><rect id='t' fill='inherit'/></g></svg>", "fill", "#0000ff"},
    {"<svg><rect id='t' fill='url(#g) red' stroke='bogus'/></svg>", "fill", "url(g)"},
    {"<svg stroke='red'><rect id='t' stroke='bogus'/></svg>", "stroke", "#ff0000"},    // invalid value ignored
    {"<svg font-size='20'><g font-size='150%'><text id='t' font-size='2em'/></g></svg>", "font-size", "60.00"},
    {"<svg><rect id='t' style='display : none ; fill: red'/></svg>", "display", "none"},
    {"<svg><rect id='t' style='stroke-width:3;stroke-width:-1'/></svg>", "stroke-width", "3.00"},
};

// Each row parses its own document, so no style carries over from one to the next, and the printed
// document identifies a failing row.
TEST(StyleCascade, ComputedValues) {
    for (const CascadeCase& c : cascadeCases) EXPECT_EQ(Computed(c.doc, c.property), c.expected) << c.doc;
}

// The optional is tested only for presence. A prefixed svg:svg root is accepted, and the cascade
// documents above show that the namespace declaration may be absent. An svg element inside another
// root does not count, and a document that is not well formed gives no result even though its root
// is svg.
TEST(Document, RootMustBeAnSvgElement) {
    EXPECT_TRUE(ParseSvgDocument(Bytes("<svg xmlns='http://www.w3.org/2000/svg'/>")));
    EXPECT_TRUE(ParseSvgDocument(Bytes("<svg:svg xmlns:svg='http://www.w3.org/2000/svg'/>")));
    EXPECT_FALSE(ParseSvgDocument(Bytes("<html><svg/></html>")));
    EXPECT_FALSE(ParseSvgDocument(Bytes("<svg><unclosed></svg>")));
}

} // namespace
} // namespace wk::qzic::svg
