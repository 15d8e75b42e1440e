/*
 * Reads style sheets and style attributes, and tests the elements of an XmlDocument against the
 * selectors found. ParseStyleSheet strips comments, separates each prelude from its block by
 * counting braces, gives the block to ParseDeclarations and each comma-separated part of the
 * prelude to ParseSelector, and stores one rule per accepted selector. Matches then works from the
 * last compound back through the element's ancestors. Which of several matching rules wins is not
 * decided here: specificity, order and the important flag are only recorded.
 */
#include "formats/svg/css.h"

namespace wk::qzic::svg {

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // Only ASCII capitals change, so the bytes of UTF-8 characters pass through untouched and the
    // locale plays no part.
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

// Comments removed, so that the scanners below see only rules and declarations.
std::string WithoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            // A comment that is never closed swallows the rest of the text.
            if (end == std::string_view::npos) break;
            i = end + 2;
            continue;
        }
        out += text[i++];
    }
    return out;
}

bool IsIdentChar(char c) noexcept {
    // Through unsigned char, the bytes of non-ASCII UTF-8 characters compare as 0x80 and above
    // even where char is signed.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           u >= 0x80 || u == '\\';
}

// One selector of a comma-separated group; false when it uses what is not supported.
bool ParseSelector(std::string_view text, std::vector<CompoundSelector>& out, std::uint32_t& specificity) {
    std::size_t i = 0;
    char combinator = ' ';
    // Built up as the compounds are read: "g.a > rect" gives 1 + 256 + 1 = 258, in two compounds
    // of which the second has the combinator '>'.
    specificity = 0;
    auto ident = [&]() {
        const std::size_t start = i;
        while (i < text.size() && IsIdentChar(text[i])) ++i;
        return std::string(text.substr(start, i - start));
    };
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) break;
        if (text[i] == '>') {
            // Kept for the next compound, which takes it and resets it to the descendant blank.
            combinator = '>';
            ++i;
            continue;
        }
        // Sibling combinators are not supported, so the whole selector is refused.
        if (text[i] == '+' || text[i] == '~') return false;
        CompoundSelector compound;
        compound.combinator = combinator;
        combinator = ' ';
        bool any = false;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') {
            const char c = text[i];
            if (c == '*') {
                ++i;
                compound.type = "*";
            } else if (c == '#') {
                ++i;
                compound.id = ident();
                // The weights keep the levels apart: even 255 classes, at 65280, rank below one
                // id.
                specificity += 65536;
            } else if (c == '.') {
                ++i;
                compound.classes.push_back(ident());
                specificity += 256;
            } else if (c == '[') {
                const std::size_t close = text.find(']', i);
                if (close == std::string_view::npos) return false;
                const std::string_view inner = Trim(text.substr(i + 1, close - i - 1));
                const std::size_t eq = inner.find('=');
                if (eq == std::string_view::npos) {
                    compound.attributes.emplace_back(inner);
                } else {
                    // A character such as '~' or '^' before the '=' makes another operator; only
                    // plain equality is supported.
                    if (eq > 0 && std::string_view("~|^$*").find(inner[eq - 1]) != std::string_view::npos) return false;
                    std::string_view value = Trim(inner.substr(eq + 1));
                    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                        value = value.substr(1, value.size() - 2);
                    compound.attributeValues.emplace_back(std::string(Trim(inner.substr(0, eq))), std::string(value));
                }
                specificity += 256;
                i = close + 1;
            } else if (c == ':') {
                ++i;
                const std::string pseudo = Lower(ident());
                // This also refuses pseudo-elements: after the first colon of "::", ident() stops
                // at the second and returns an empty name.
                if (pseudo != "first-child") return false;
                compound.firstChild = true;
                specificity += 256;
            } else if (IsIdentChar(c)) {
                compound.type = ident();
                specificity += 1;
            } else {
                return false;
            }
            any = true;
        }
        if (!any) return false;
        out.push_back(std::move(compound));
    }
    // A combinator still pending here means that the selector ended in '>' with no compound to
    // apply it to.
    return !out.empty() && combinator == ' ';
}

// Tests one element on its own; combinators are left to MatchesFrom. Parts the selector leaves
// empty set no condition, and those present must all hold.
bool MatchesCompound(const CompoundSelector& s, const XmlDocument& doc, std::uint32_t index) {
    const XmlNode& node = doc.nodes[index];
    if (node.isText) return false;
    if (!s.type.empty() && s.type != "*" && node.LocalName() != s.type) return false;
    if (!s.id.empty()) {
        const std::string* id = node.Attribute("id");
        if (!id || *id != s.id) return false;
    }
    if (!s.classes.empty()) {
        const std::string* cls = node.Attribute("class");
        if (!cls) return false;
        // The attribute is a list of words parted by white space, and every wanted class must be
        // among them: "a b" satisfies ".b" and ".b.a" but not ".c".
        for (const std::string& wanted : s.classes) {
            bool found = false;
            std::string_view rest = *cls;
            while (!rest.empty() && !found) {
                while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
                std::size_t end = 0;
                while (end < rest.size() && !IsSpace(rest[end])) ++end;
                found = rest.substr(0, end) == wanted;
                rest.remove_prefix(end);
            }
            if (!found) return false;
        }
    }
    for (const std::string& a : s.attributes)
        if (!node.Attribute(a)) return false;
    for (const auto& [name, value] : s.attributeValues) {
        const std::string* v = node.Attribute(name);
        if (!v || *v != value) return false;
    }
    if (s.firstChild) {
        if (node.parent == XmlNode::None) return false;
        // Text nodes are passed over, so white space before the first element does not stop that
        // element from being the first child.
        std::uint32_t first = doc.nodes[node.parent].firstChild;
        while (first != XmlNode::None && doc.nodes[first].isText) first = doc.nodes[first].nextSibling;
        if (first != index) return false;
    }
    return true;
}

// Whether compounds [0, last] match with compound `last` on `index`.
bool MatchesFrom(const std::vector<CompoundSelector>& sel, std::size_t last, const XmlDocument& doc,
                 std::uint32_t index) {
    if (!MatchesCompound(sel[last], doc, index)) return false;
    if (last == 0) return true;
    // Greedy: the nearest ancestor that matches is taken, which keeps matching linear in the depth.
    std::uint32_t ancestor = doc.nodes[index].parent;
    // The child combinator allows the direct parent alone, so there is no search further up.
    if (sel[last].combinator == '>') return ancestor != XmlNode::None && MatchesFrom(sel, last - 1, doc, ancestor);
    for (; ancestor != XmlNode::None; ancestor = doc.nodes[ancestor].parent)
        if (MatchesCompound(sel[last - 1], doc, ancestor)) return MatchesFrom(sel, last - 1, doc, ancestor);
    return false;
}

} // namespace

// Cuts the text at semicolons and splits each item at its first colon, so "fill:url(a:b)" gives
// the name "fill" and the value "url(a:b)". Items without a colon or a name are dropped and
// reading goes on. Names become lower case, while values keep their case.
std::vector<Declaration> ParseDeclarations(std::string_view raw) {
    std::vector<Declaration> out;
    const std::string text = WithoutComments(raw);
    std::string_view rest = text;
    while (!rest.empty()) {
        // A semicolon inside quotes or parentheses (url(), data) does not end the declaration.
        std::size_t end = 0;
        char quote = 0;
        int depth = 0;
        for (; end < rest.size(); ++end) {
            const char c = rest[end];
            // Inside quotes only the same quote character counts, so parentheses and the other
            // kind of quote are plain text there.
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // A stray ')' leaves the depth at 0; a negative depth would keep later semicolons
                // from ending a declaration.
                depth = depth > 0 ? depth - 1 : 0;
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        const std::string_view item = rest.substr(0, end);
        // Takes the semicolon along when there is one; at the end of the text rest becomes empty,
        // which ends the loop.
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        Declaration d;
        d.name = Lower(Trim(item.substr(0, colon)));
        std::string_view value = Trim(item.substr(colon + 1));
        const std::size_t bang = value.rfind('!');
        // White space and case around the keyword do not matter: "red ! Important" gives the value
        // "red" with the flag set. Any other text after '!' stays part of the value.
        if (bang != std::string_view::npos && Lower(Trim(value.substr(bang + 1))) == "important") {
            d.important = true;
            value = Trim(value.substr(0, bang));
        }
        d.value = std::string(value);
        if (!d.name.empty()) out.push_back(std::move(d));
    }
    return out;
}

void ParseStyleSheet(std::string_view raw, std::vector<StyleRule>& rules, std::size_t& order) {
    const std::string text = WithoutComments(raw);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string::npos) break;
        std::string_view prelude = Trim(std::string_view(text).substr(i, open - i));
        // Braces nest in at-rules (@media); their blocks are skipped.
        std::size_t close = open + 1;
        int depth = 1;
        for (; close < text.size() && depth > 0; ++close) {
            if (text[close] == '{') ++depth;
            if (text[close] == '}') --depth;
        }
        // The loop stops one past the matching brace, hence the - 1. A block that is never closed
        // runs to the end of the text.
        const std::size_t bodyEnd = depth == 0 ? close - 1 : text.size();
        const std::string_view body = std::string_view(text).substr(open + 1, bodyEnd - open - 1);
        // Set before the continue below, so that a skipped block is passed as well.
        i = close;
        // Markup inside a style element that is not CDATA sometimes leaves "<!--" behind.
        while (prelude.substr(0, 4) == "<!--" || prelude.substr(0, 3) == "-->") prelude = Trim(prelude.substr(prelude[0] == '<' ? 4 : 3));
        if (prelude.empty() || prelude[0] == '@') continue;
        // Parsed once per block and then copied into the rule of each selector in the group.
        const std::vector<Declaration> declarations = ParseDeclarations(body);
        std::size_t start = 0;
        while (start <= prelude.size()) {
            std::size_t comma = prelude.find(',', start);
            if (comma == std::string_view::npos) comma = prelude.size();
            StyleRule rule;
            if (ParseSelector(Trim(prelude.substr(start, comma - start)), rule.selector, rule.specificity)) {
                // Only accepted selectors take a number, so order rises by one with each rule
                // stored.
                rule.order = order++;
                rule.declarations = declarations;
                rules.push_back(std::move(rule));
            }
            // After the last selector this is prelude.size() + 1, which ends the loop.
            start = comma + 1;
        }
    }
}

bool Matches(const std::vector<CompoundSelector>& selector, const XmlDocument& doc, std::uint32_t node) {
    // The test for an empty selector comes first because size() - 1 would wrap around.
    return !selector.empty() && MatchesFrom(selector, selector.size() - 1, doc, node);
}

} // namespace wk::qzic::svg
