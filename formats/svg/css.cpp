/*
 * Turns style sheet text into rules and tests their selectors against the nodes of an XML
 * document. ParseStyleSheet strips comments, cuts the text at its braces, reads each body with
 * ParseDeclarations and stores one rule for each selector of a comma-separated group that it can
 * parse. A selector is a list of compounds from left to right, each holding the combinator that
 * ties it to the one before. Matches starts with the last compound on the given node and works
 * back to the first through parents and earlier siblings. The caller owns the rule list and the
 * order counter, so passing both again continues the numbering over several sheets.
 */
#include "formats/svg/css.h"

namespace wk::qzic::svg {

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) noexcept {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Changes only A to Z, so the bytes of UTF-8 sequences pass through whatever the locale.
std::string Lower(std::string_view s) {
    std::string out(s);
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
            // An unclosed comment swallows the rest of the text.
            if (end == std::string_view::npos) break;
            i = end + 2;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// Bytes from 0x80 up count as identifier characters, which lets UTF-8 names through undecoded. The
// cast to unsigned matters: where char is signed, such bytes would be negative and fail the
// comparison.
bool IsIdentChar(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           u >= 0x80 || u == '\\';
}

// an+b of :nth-child(): "odd", "even", "3", "n", "-n+3", "2n-1" (white space allowed around the sign).
bool ParsePosition(std::string_view text, ChildPosition& p) {
    std::string t;
    for (char c : text)
        if (!IsSpace(c)) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The keywords come first because "even" contains an 'n' and would otherwise be split there.
    if (t == "odd") return p = {2, 1}, true;
    if (t == "even") return p = {2, 0}, true;
    auto integer = [](std::string_view v, std::int64_t& out) {
        // Nine digits at most keep the value below 1,000,000,000, so neither the sum nor a later
        // negation can overflow.
        if (v.empty() || v.size() > 9) return false;
        std::int64_t n = 0;
        for (char c : v) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        out = n;
        return true;
    };
    auto signedInteger = [&](std::string_view v, std::int64_t& out) {
        // The sign is taken off before the digits are read; a sign with nothing after it leaves an
        // empty string, which is refused.
        const bool negative = !v.empty() && v[0] == '-';
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.remove_prefix(1);
        if (!integer(v, out)) return false;
        if (negative) out = -out;
        return true;
    };
    const std::size_t n = t.find('n');
    // Without an 'n' the text names one position: "3" gives a = 0 and b = 3.
    if (n == std::string::npos) {
        p.a = 0;
        return signedInteger(t, p.b);
    }
    // Splits at the 'n': "2n-1" has head "2" and tail "-1", giving a = 2 and b = -1, while "-n+3"
    // gives a = -1 and b = 3.
    const std::string_view head = std::string_view(t).substr(0, n), tail = std::string_view(t).substr(n + 1);
    if (head.empty() || head == "+") p.a = 1;
    else if (head == "-") p.a = -1;
    else if (!signedInteger(head, p.a)) return false;
    p.b = 0;
    // The tail needs its own sign, so "2n1" is refused. On failure `p` may already be partly
    // filled, and the caller must drop it.
    return tail.empty() || ((tail[0] == '+' || tail[0] == '-') && signedInteger(tail, p.b));
}

// The simple selectors of one compound, from `i` up to a combinator or the end; false when one
// is not supported. `specificity` grows by theirs.
bool ParseCompound(std::string_view text, std::size_t& i, CompoundSelector& compound, std::uint32_t& specificity, bool single) {
    auto ident = [&]() {
        const std::size_t start = i;
        while (i < text.size() && IsIdentChar(text[i])) ++i;
        return std::string(text.substr(start, i - start));
    };
    bool any = false;
    // Stops in front of a combinator or a closing parenthesis without consuming it. A stray ')' in
    // a selector makes the next call return with nothing read, and that refuses the selector.
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' && text[i] != '+' && text[i] != '~' && text[i] != ')') {
        // Set for the argument of :not(), which may hold one simple selector only.
        if (single && any) return false;
        const char c = text[i];
        if (c == '*') {
            ++i;
            compound.type = "*";
        } else if (c == '#') {
            ++i;
            compound.id = ident();
            // Ids weigh 65536, classes, attributes and pseudo-classes 256, and type names 1, so
            // that one integer comparison ranks selectors: "a.b#c" gives 1 + 256 + 65536 = 65793.
            // The universal selector adds nothing.
            specificity += 65536;
        } else if (c == '.') {
            ++i;
            compound.classes.push_back(ident());
            specificity += 256;
        } else if (c == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos) return false;
            const std::string_view inner = Trim(text.substr(i + 1, close - i - 1));
            AttributeTest test;
            const std::size_t eq = inner.find('=');
            if (eq == std::string_view::npos) {
                test.name = std::string(inner);
            } else {
                // The name ends one character earlier when a sign precedes the '='. In "lang|=en"
                // the '=' is at 5 and the '|' at 4, so the name is the first four characters and
                // the test becomes DashMatch.
                std::size_t nameEnd = eq;
                static constexpr std::pair<char, AttributeTest::Op> ops[] = {
                    {'~', AttributeTest::Op::Includes}, {'|', AttributeTest::Op::DashMatch}, {'^', AttributeTest::Op::Prefix},
                    {'$', AttributeTest::Op::Suffix},   {'*', AttributeTest::Op::Substring}};
                test.op = AttributeTest::Op::Equals;
                for (const auto& [sign, op] : ops)
                    if (eq > 0 && inner[eq - 1] == sign) {
                        test.op = op;
                        nameEnd = eq - 1;
                    }
                std::string_view value = Trim(inner.substr(eq + 1));
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
                test.name = std::string(Trim(inner.substr(0, nameEnd)));
                test.value = std::string(value);
            }
            compound.attributes.push_back(std::move(test));
            specificity += 256;
            i = close + 1;
        } else if (c == ':') {
            ++i;
            if (i < text.size() && text[i] == ':') return false; // pseudo-elements
            const std::string pseudo = Lower(ident());
            std::string_view argument;
            if (i < text.size() && text[i] == '(') {
                const std::size_t close = text.find(')', i);
                if (close == std::string_view::npos) return false;
                argument = Trim(text.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            if (pseudo == "first-child") {
                // The fields are a, b and fromEnd; with a = 0 only position b matches, here the
                // first.
                compound.positions.push_back({0, 1, false});
            } else if (pseudo == "last-child") {
                compound.positions.push_back({0, 1, true});
            } else if (pseudo == "only-child") {
                // An only child is first from both ends. The two tests still count as one
                // pseudo-class in the specificity.
                compound.positions.push_back({0, 1, false});
                compound.positions.push_back({0, 1, true});
            } else if (pseudo == "nth-child" || pseudo == "nth-last-child") {
                ChildPosition p;
                if (!ParsePosition(argument, p)) return false;
                // Set after parsing, because ParsePosition replaces the whole structure for "odd"
                // and "even" and would reset the flag.
                p.fromEnd = pseudo == "nth-last-child";
                compound.positions.push_back(p);
            } else if (pseudo == "root") {
                compound.root = true;
            } else if (pseudo == "not") {
                CompoundSelector negated;
                std::size_t k = 0;
                std::uint32_t inner = 0;
                // The argument is parsed with its own index and must be used up to its last
                // character, so a list or a combinator inside :not() is refused.
                if (!ParseCompound(argument, k, negated, inner, true) || k != argument.size()) return false;
                compound.negations.push_back(std::move(negated));
                // A negation weighs as much as its argument instead of the flat 256: :not(#a) adds
                // 65536.
                specificity += inner;
                continue;
            } else {
                return false;
            }
            specificity += 256;
        } else if (IsIdentChar(c)) {
            compound.type = ident();
            specificity += 1;
        } else {
            return false;
        }
        any = true;
    }
    return any;
}

// One selector of a comma-separated group; false when it uses what is not supported.
bool ParseSelector(std::string_view text, std::vector<CompoundSelector>& out, std::uint32_t& specificity) {
    std::size_t i = 0;
    // A space stands for the descendant combinator, which holds unless a sign is read between two
    // compounds.
    char combinator = ' ';
    specificity = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) break;
        if (text[i] == '>' || text[i] == '+' || text[i] == '~') {
            // Refuses a combinator at the start and two in a row, as in "> a" or "a > + b".
            if (combinator != ' ' || out.empty()) return false;
            combinator = text[i++];
            continue;
        }
        CompoundSelector compound;
        // The combinator is stored with the compound on its right and then reset: "g > rect" gives
        // g with a space and rect with '>'.
        compound.combinator = combinator;
        combinator = ' ';
        if (!ParseCompound(text, i, compound, specificity, false)) return false;
        out.push_back(std::move(compound));
    }
    // A combinator left over here had no compound after it, as in "g >".
    return !out.empty() && combinator == ' ';
}

// Compares whole words separated by white space, so "ab abc" does not contain "a". An empty word
// is never found, since only non-empty pieces are compared.
bool HasWord(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        while (!list.empty() && IsSpace(list.front())) list.remove_prefix(1);
        std::size_t end = 0;
        while (end < list.size() && !IsSpace(list[end])) ++end;
        if (end > 0 && list.substr(0, end) == word) return true;
        list.remove_prefix(end);
    }
    return false;
}

bool AttributeMatches(const AttributeTest& t, const XmlNode& node) {
    const std::string* v = node.Attribute(t.name);
    // An absent attribute fails every operator, even a comparison with an empty value.
    if (!v) return false;
    const std::string_view value = *v, wanted = t.value;
    switch (t.op) {
    case AttributeTest::Op::Exists: return true;
    case AttributeTest::Op::Equals: return value == wanted;
    // An empty wanted value matches nothing for this operator and for prefix, suffix and
    // substring; without the test, an empty prefix or substring would match any value.
    case AttributeTest::Op::Includes: return !wanted.empty() && HasWord(value, wanted);
    case AttributeTest::Op::DashMatch:
        // Matches the value itself or the value followed by a hyphen: "en" accepts "en" and
        // "en-GB" but not "eng".
        return value == wanted || (value.size() > wanted.size() && value.substr(0, wanted.size()) == wanted && value[wanted.size()] == '-');
    case AttributeTest::Op::Prefix: return !wanted.empty() && value.substr(0, wanted.size()) == wanted;
    case AttributeTest::Op::Suffix: return !wanted.empty() && value.size() >= wanted.size() && value.substr(value.size() - wanted.size()) == wanted;
    case AttributeTest::Op::Substring: return !wanted.empty() && value.find(wanted) != std::string_view::npos;
    }
    return false;
}

// The element siblings before and after `index`.
std::pair<std::int64_t, std::int64_t> SiblingCounts(const XmlDocument& doc, std::uint32_t index) {
    const XmlNode& n = doc.nodes[index];
    const std::int64_t before = n.elementIndex;
    // The element itself is subtracted too: with four element children and elementIndex 1 there is
    // one before and two after. The node must have a parent, which MatchesCompound checks before
    // calling.
    return {before, std::int64_t{doc.nodes[n.parent].elementChildren} - before - 1};
}

// Asks whether position = a × k + b for some whole k from 0 up, with positions counted from 1. For
// "-n+3", position 2 gives -1 / -1 = 1 and matches, while position 4 gives 1 / -1 = -1 and does
// not. The case a = 0 is settled first because it would divide by zero.
bool PositionMatches(const ChildPosition& p, std::int64_t position) {
    if (p.a == 0) return position == p.b;
    const std::int64_t k = position - p.b;
    return k % p.a == 0 && k / p.a >= 0;
}

// Each part that the compound names must hold, and parts left empty are not tested. Text nodes
// never match.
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
        for (const std::string& wanted : s.classes)
            if (!HasWord(*cls, wanted)) return false;
    }
    for (const AttributeTest& t : s.attributes)
        if (!AttributeMatches(t, node)) return false;
    if (s.root && node.parent != XmlNode::None) return false;
    if (!s.positions.empty()) {
        // Positions are counted among the parent's children, so a node without a parent fails
        // every position test, :first-child included.
        if (node.parent == XmlNode::None) return false;
        // The count of siblings on the chosen side plus one is the position from that end.
        const auto [before, after] = SiblingCounts(doc, index);
        for (const ChildPosition& p : s.positions)
            if (!PositionMatches(p, (p.fromEnd ? after : before) + 1)) return false;
    }
    // One negated compound that matches is enough to refuse the node.
    for (const CompoundSelector& n : s.negations)
        if (MatchesCompound(n, doc, index)) return false;
    return true;
}

std::uint32_t PreviousElement(const XmlDocument& doc, std::uint32_t index) { return doc.nodes[index].previousElement; }

// Whether compounds [0, last] match with compound `last` on `index`.
bool MatchesFrom(const std::vector<CompoundSelector>& sel, std::size_t last, const XmlDocument& doc,
                 std::uint32_t index) {
    if (!MatchesCompound(sel[last], doc, index)) return false;
    // The first compound has nothing to its left, so its combinator is never looked at. For the
    // others the combinator says where to look for the compound before.
    if (last == 0) return true;
    // Greedy: the nearest ancestor (or earlier sibling) that matches is taken, which keeps
    // matching linear in the depth.
    switch (sel[last].combinator) {
    case '>': {
        const std::uint32_t parent = doc.nodes[index].parent;
        return parent != XmlNode::None && MatchesFrom(sel, last - 1, doc, parent);
    }
    case '+': {
        const std::uint32_t previous = PreviousElement(doc, index);
        return previous != XmlNode::None && MatchesFrom(sel, last - 1, doc, previous);
    }
    case '~':
        // Only element siblings are visited, so text between two elements does not matter.
        for (std::uint32_t p = PreviousElement(doc, index); p != XmlNode::None; p = PreviousElement(doc, p))
            if (MatchesCompound(sel[last - 1], doc, p)) return MatchesFrom(sel, last - 1, doc, p);
        return false;
    default:
        for (std::uint32_t a = doc.nodes[index].parent; a != XmlNode::None; a = doc.nodes[a].parent)
            if (MatchesCompound(sel[last - 1], doc, a)) return MatchesFrom(sel, last - 1, doc, a);
        return false;
    }
}

} // namespace

// Splits the text at its top-level semicolons and each piece at its first colon. Names are lowered
// while values keep their case, and a repeated name is kept each time in source order, leaving it
// to the caller to choose. Pieces without a colon or a name are left out.
std::vector<Declaration> ParseDeclarations(std::string_view raw) {
    std::vector<Declaration> out;
    const std::string text = WithoutComments(raw);
    // Views into `text`, which must stay alive through the loop; the declarations hold copies.
    std::string_view rest = text;
    while (!rest.empty()) {
        // A semicolon inside quotes or parentheses (url(), data) does not end the declaration.
        std::size_t end = 0;
        char quote = 0;
        int depth = 0;
        for (; end < rest.size(); ++end) {
            const char c = rest[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // A stray ')' must not take the depth below zero, or no later semicolon would be
                // at depth 0 and end a declaration.
                depth = depth > 0 ? depth - 1 : 0;
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        const std::string_view item = rest.substr(0, end);
        // Steps over the semicolon too, if there is one; the last declaration may do without.
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        // Only the first colon separates, so a value such as url(a:b) keeps its own.
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        Declaration d;
        d.name = Lower(Trim(item.substr(0, colon)));
        std::string_view value = Trim(item.substr(colon + 1));
        const std::size_t bang = value.rfind('!');
        // White space and capitals are allowed after the mark: "red ! Important" gives the value
        // "red" with the flag set. Any other text after a '!' stays part of the value.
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
        // The loop leaves `close` one past the matching brace. For "a{b}" the brace opens at 1 and
        // `close` ends at 4, so the body ends at 3 and is "b". A block that is never closed runs
        // to the end of the text.
        const std::size_t bodyEnd = depth == 0 ? close - 1 : text.size();
        const std::string_view body = std::string_view(text).substr(open + 1, bodyEnd - open - 1);
        // Moved on before the checks below, so that skipping an at-rule or an empty prelude also
        // skips its whole block.
        i = close;
        // Markup inside a style element that is not CDATA sometimes leaves "<!--" behind.
        while (prelude.substr(0, 4) == "<!--" || prelude.substr(0, 3) == "-->") prelude = Trim(prelude.substr(prelude[0] == '<' ? 4 : 3));
        if (prelude.empty() || prelude[0] == '@') continue;
        const std::vector<Declaration> declarations = ParseDeclarations(body);
        std::size_t start = 0;
        // The last piece sets `start` to size + 1, which ends the loop: "a,b" is read at 0 and at
        // 2, and then `start` is 4.
        while (start <= prelude.size()) {
            std::size_t comma = prelude.find(',', start);
            if (comma == std::string_view::npos) comma = prelude.size();
            StyleRule rule;
            // A selector that cannot be parsed is dropped alone; the others of its group still
            // become rules, each with its own copy of the declarations.
            if (ParseSelector(Trim(prelude.substr(start, comma - start)), rule.selector, rule.specificity)) {
                // Counts stored rules only, so the numbers have no gaps and follow the source
                // order.
                rule.order = order++;
                rule.declarations = declarations;
                rules.push_back(std::move(rule));
            }
            start = comma + 1;
        }
    }
}

// An empty selector matches nothing, and the check also keeps size() - 1 from wrapping around.
// `node` must be a valid index into the document's nodes.
bool Matches(const std::vector<CompoundSelector>& selector, const XmlDocument& doc, std::uint32_t node) {
    return !selector.empty() && MatchesFrom(selector, selector.size() - 1, doc, node);
}

} // namespace wk::qzic::svg
