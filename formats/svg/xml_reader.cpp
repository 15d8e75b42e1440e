/*
 * Reads XML bytes into a flat array of nodes that refer to each other by index. The bytes are
 * first converted to UTF-8; a recursive descent parser then moves one shared position through the
 * text, and a last pass links sibling elements. Entities declared in the document type are stored
 * as they are met and expanded when later text and attribute values are decoded. A syntax error or
 * an entity limit unwinds to Run and yields an error without a tree, while the node and depth
 * limits unwind less far and keep the tree built so far.
 */
#include "formats/svg/xml_reader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wk::qzic::svg {

// The name is compared as written, prefix included. The pointer refers into this node, so it lasts
// only as long as the attribute list is unchanged.
const std::string* XmlNode::Attribute(std::string_view attributeName) const noexcept {
    for (const XmlAttribute& a : attributes)
        if (a.name == attributeName) return &a.value;
    return nullptr;
}

// The split is at the first colon: "svg:rect" gives "rect" here and "svg" from Prefix. The views
// point into `name`.
std::string_view XmlNode::LocalName() const noexcept {
    const std::string_view n = name;
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view XmlNode::Prefix() const noexcept {
    const std::string_view n = name;
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? std::string_view{} : n.substr(0, colon);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    // Surrogates and values beyond Unicode have no UTF-8 form, so the replacement character is
    // written for them. Callers can therefore pass unpaired surrogates on unchecked.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch: its top four bits give E2, the middle six 82 and the low six
        // AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

std::optional<std::string> FromUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
    };
    // An odd byte at the end is dropped, since a code unit needs two.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // of `i` keeps the low half from being read again as a unit of its own.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

// The encoding named by an XML declaration at the start of single-byte text, lower case.
std::string DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return {};
    const std::size_t end = text.find("?>");
    const std::string_view decl = text.substr(0, end);
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    const std::size_t quote = decl.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    // The value must close with the same quote character that opened it, as either kind is
    // allowed.
    const std::size_t close = decl.find(decl[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    std::string name(decl.substr(quote + 1, close - quote - 1));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name;
}

} // namespace

std::optional<std::string> DocumentAsUtf8(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromUtf16(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return FromUtf16(bytes.subspan(2), true);
    // UTF-16 without a byte-order mark still starts with "<" in one of its two bytes.
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == 0) return FromUtf16(bytes, false);
    if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == '<') return FromUtf16(bytes, true);
    // The mark has to go before the text is examined: the declaration is looked for at the very
    // first byte, and the parser accepts nothing but white space and markup before the root.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string encoding = DeclaredEncoding(text);
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "windows-1252") {
        std::string out;
        out.reserve(text.size());
        for (unsigned char c : text) AppendUtf8(out, c);
        return out;
    }
    return std::string(text);
}

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameChar(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are parts of multi-byte UTF-8 characters; accepting them all lets
    // non-ASCII names through without decoding.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':' ||
           u == '-' || u == '.' || u >= 0x80;
}

// One parser reads one document, since Run moves the tree out. It keeps a view of the text and a
// reference to the limits, so both must outlive it; names and values are copied into the nodes.
class Parser {
public:
    Parser(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    XmlResult Run() {
        XmlResult result;
        try {
            Document();
        } catch (const Failure&) {
            result.error = error_;
            // The offset counts bytes of the converted UTF-8 text, which differ from positions in
            // the input when that was UTF-16.
            result.errorOffset = pos_;
            return result;
        }
        // Reached without a node only when maxNodes or maxDepth is zero, since the reader then
        // stops before storing the root.
        if (doc_.nodes.empty()) {
            result.error = XmlError::NoRoot;
            return result;
        }
        LinkSiblings();
        result.document = std::move(doc_);
        return result;
    }

private:
    // The sibling order of the elements, which selectors ask about.
    void LinkSiblings() {
        // Nodes are stored in document order, so a single pass is enough if it remembers the
        // latest element seen under each parent. For the children a, text, b, element a gets index
        // 0, b gets index 1 with a as its previous element, and the text is passed over.
        std::vector<std::uint32_t> lastElement(doc_.nodes.size(), XmlNode::None);
        for (std::uint32_t i = 0; i < doc_.nodes.size(); ++i) {
            XmlNode& n = doc_.nodes[i];
            if (n.isText || n.parent == XmlNode::None) continue;
            n.previousElement = lastElement[n.parent];
            lastElement[n.parent] = i;
            n.elementIndex = doc_.nodes[n.parent].elementChildren++;
        }
    }

    struct Failure {};
    // The reader has reached a limit: the tree so far is kept, the rest of the text ignored.
    struct Stop {};

    [[noreturn]] void Fail(XmlError e = XmlError::Syntax) {
        error_ = e;
        throw Failure{};
    }

    bool AtEnd() const noexcept { return pos_ >= text_.size(); }
    // A position equal to the text's length is allowed and matches nothing, but compare throws
    // beyond it, which would end the program from a noexcept function. Code that moves `pos_` must
    // therefore never pass the end.
    bool Starts(std::string_view s) const noexcept { return text_.compare(pos_, s.size(), s) == 0; }
    void SkipSpace() noexcept {
        while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
    }
    void Expect(std::string_view s) {
        if (!Starts(s)) Fail();
        pos_ += s.size();
    }
    // Moves behind the next occurrence of `s`.
    void SkipPast(std::string_view s) {
        const std::size_t at = text_.find(s, pos_);
        if (at == std::string_view::npos) Fail();
        pos_ = at + s.size();
    }

    std::string_view Name() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
        if (pos_ == start) Fail();
        return text_.substr(start, pos_ - start);
    }

    // The document type declaration: its internal subset's general entities are kept, the rest
    // (element and attribute declarations, parameter and external entities) is skipped.
    void Doctype() {
        pos_ += 9;
        int depth = 0;
        char quote = 0;
        // The loop itself steps over the current character, so each branch must leave `pos_` on
        // the last character it used up. That is why the comment branch steps back by one and
        // EntityDeclaration ends on the ">" rather than behind it. A ">" inside the brackets does
        // not end the declaration, because `depth` is still above zero there.
        for (; !AtEnd(); ++pos_) {
            const char c = text_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                ++pos_;
                return;
            } else if (depth > 0 && Starts("<!ENTITY")) {
                EntityDeclaration();
            } else if (depth > 0 && Starts("<!--")) {
                SkipPast("-->");
                --pos_;
            }
        }
        Fail();
    }

    // <!ENTITY name "value">: only internal general entities; the first declaration of a name
    // binds (XML 1.0 section 4.2). `pos_` ends on the declaration's closing ">".
    void EntityDeclaration() {
        pos_ += 8;
        SkipSpace();
        // Parameter entities are read through like general ones so that the position stays right,
        // but they are not stored.
        const bool parameter = Starts("%");
        if (parameter) {
            ++pos_;
            SkipSpace();
        }
        const std::string_view name = Name();
        SkipSpace();
        if (AtEnd()) Fail();
        const char q = text_[pos_];
        if (q == '"' || q == '\'') {
            const std::size_t close = text_.find(q, pos_ + 1);
            if (close == std::string_view::npos) Fail();
            const std::string_view value = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            // The value is stored undecoded; references inside it are resolved by Decode at each
            // use. Entities beyond the limit are dropped without an error, and references to them
            // then stay in the text as written.
            if (!parameter && entities_.size() < limits_.maxEntities && entities_.find(std::string(name)) == entities_.end())
                entities_.emplace(std::string(name), std::string(value));
        }
        // SYSTEM or PUBLIC identifiers name external entities, which are never read.
        const std::size_t end = text_.find('>', pos_);
        if (end == std::string_view::npos) Fail();
        pos_ = end;
    }

    // Comments, processing instructions and the document type between markup.
    bool Misc() {
        if (Starts("<!--")) {
            // The opening is stepped over before the search; otherwise the "-->" within "<!-->"
            // would count as the end of the comment.
            pos_ += 4;
            SkipPast("-->");
            return true;
        }
        if (Starts("<?")) {
            pos_ += 2;
            SkipPast("?>");
            return true;
        }
        if (Starts("<!DOCTYPE")) {
            Doctype();
            return true;
        }
        return false;
    }

    void Document() {
        for (;;) {
            SkipSpace();
            // Running out of text before any element is reported as a missing root, not as a
            // syntax error.
            if (AtEnd()) Fail(XmlError::NoRoot);
            if (Misc()) continue;
            if (text_[pos_] != '<') Fail();
            break;
        }
        try {
            // A Stop passes through all open elements to here. They keep the children and
            // attributes read so far, and their missing end tags are not an error.
            Element(XmlNode::None, 0);
        } catch (const Stop&) {
            doc_.truncated = true;
            return;
        }
        // Whatever follows the root element is not read: trailing comments and junk alike.
    }

    std::uint32_t NewNode(std::uint32_t parent) {
        // The limit is tested before anything changes, so a stop leaves the links consistent.
        if (doc_.nodes.size() >= limits_.maxNodes) throw Stop{};
        const auto index = static_cast<std::uint32_t>(doc_.nodes.size());
        // Growing the array can move all nodes. The parent is therefore looked up afterwards, and
        // callers must hold indices, not references, across this call.
        doc_.nodes.emplace_back();
        doc_.nodes.back().parent = parent;
        if (parent != XmlNode::None) {
            XmlNode& p = doc_.nodes[parent];
            if (p.lastChild == XmlNode::None)
                p.firstChild = index;
            else
                doc_.nodes[p.lastChild].nextSibling = index;
            p.lastChild = index;
        }
        return index;
    }

    // Character data with references replaced, up to `stop` (exclusive).
    void Decode(std::string& out, std::string_view raw, std::size_t entityDepth = 0) {
        out.reserve(out.size() + raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '&') {
                out += c;
                continue;
            }
            const std::size_t semi = raw.find(';', i);
            // A semicolon too far away is taken to belong to later text, not to this ampersand.
            if (semi == std::string_view::npos || semi - i > 128) {
                out += c; // a stray ampersand stays as it is
                continue;
            }
            const std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (!ref.empty() && ref[0] == '#') {
                std::uint32_t cp = 0;
                bool ok = ref.size() > 1;
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                // For "&#x41;" the digits give 4 and then 4 * 16 + 1 = 65, the letter A. The range
                // test after each digit also keeps the next multiplication within 32 bits, however
                // many digits follow.
                for (std::size_t k = hex ? 2 : 1; k < ref.size() && ok; ++k) {
                    const char d = ref[k];
                    int v = -1;
                    if (d >= '0' && d <= '9') v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                    if (v < 0) ok = false;
                    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                    if (cp > 0x10FFFF) ok = false;
                }
                // "&#x;" has no digits, so the loop above does not run and would leave `ok` true.
                if (hex && ref.size() == 2) ok = false;
                // A malformed reference falls through to the end of the loop body, which writes
                // just the ampersand; the following characters are then copied as ordinary text.
                if (ok) {
                    AppendUtf8(out, cp);
                    i = semi;
                    continue;
                }
            } else {
                static constexpr std::pair<std::string_view, char> predefined[] = {
                    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
                bool found = false;
                // These names are tried before the declared entities, so a declaration of "lt" or
                // "amp" has no effect on decoding.
                for (const auto& [name, value] : predefined)
                    if (ref == name) {
                        out += value;
                        found = true;
                    }
                if (found) {
                    i = semi;
                    continue;
                }
                if (const auto entity = entities_.find(std::string(ref)); entity != entities_.end()) {
                    // An entity that refers to itself, directly or through others, ends here
                    // instead of recursing without limit.
                    if (entityDepth >= limits_.maxEntityDepth) Fail(XmlError::EntityLimit);
                    const std::size_t before = out.size();
                    Decode(out, entity->second, entityDepth + 1);
                    // Nested output is counted again at each level. With a = "xx" and b =
                    // "&a;&a;", one reference to b adds 2 + 2 for the inner references and 4 for b
                    // itself, 8 in all. The total runs over the whole document, so many small
                    // expansions reach the limit as well as one large one.
                    expanded_ += out.size() - before;
                    if (expanded_ > limits_.maxEntityExpansion) Fail(XmlError::EntityLimit);
                    i = semi;
                    continue;
                }
            }
            out += c; // an entity that is not declared is left as written
        }
    }

    void Element(std::uint32_t parent, std::size_t depth) {
        // The root has depth 0, so a limit of 1 keeps the root and stops at its first child
        // element. Element and Content call each other, so this also bounds the call stack.
        if (depth >= limits_.maxDepth) throw Stop{};
        Expect("<");
        const std::string_view name = Name();
        const std::uint32_t self = NewNode(parent);
        doc_.nodes[self].name = std::string(name);
        for (;;) {
            const std::size_t before = pos_;
            SkipSpace();
            if (AtEnd()) Fail();
            if (Starts("/>")) {
                pos_ += 2;
                return;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                break;
            }
            // If SkipSpace moved nothing, the next attribute touches what came before it, as in
            // a="1"b="2".
            if (pos_ == before) Fail(); // attributes are separated by white space
            const std::string_view attrName = Name();
            SkipSpace();
            Expect("=");
            SkipSpace();
            if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\'')) Fail();
            const char quote = text_[pos_++];
            const std::size_t close = text_.find(quote, pos_);
            if (close == std::string_view::npos) Fail();
            const std::string_view raw = text_.substr(pos_, close - pos_);
            // The raw text is tested before decoding, so a "<" written as a reference is still
            // accepted.
            if (raw.find('<') != std::string_view::npos) Fail();
            pos_ = close + 1;
            // Holding a reference is possible here because no node is added while attributes are
            // read.
            XmlNode& node = doc_.nodes[self];
            // Attributes beyond the limit still have to be well formed, but they are dropped
            // before the duplicate test and do not mark the document as truncated.
            if (node.attributes.size() >= limits_.maxAttributes) continue;
            bool duplicate = false;
            for (const XmlAttribute& a : node.attributes) duplicate |= a.name == attrName;
            if (duplicate) Fail();
            XmlAttribute attribute;
            attribute.name = std::string(attrName);
            Decode(attribute.value, raw);
            // Attribute values normalise white space characters to spaces.
            for (char& c : attribute.value)
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            node.attributes.push_back(std::move(attribute));
        }
        // Content returns with the position just behind "</", so the closing name comes next.
        Content(self, depth);
        const std::string_view closing = Name();
        if (closing != doc_.nodes[self].name) Fail();
        SkipSpace();
        Expect(">");
    }

    void Text(std::uint32_t parent, std::string_view raw, bool decode) {
        // An element with nothing between its tags gets no empty text node.
        if (raw.empty()) return;
        // Adjacent pieces join one text node: "a<![CDATA[b]]>c" becomes "abc". A comment between
        // two pieces does not split them either, since it adds no node.
        XmlNode* last = doc_.nodes[parent].lastChild == XmlNode::None ? nullptr : &doc_.nodes[doc_.nodes[parent].lastChild];
        if (!last || !last->isText) {
            const std::uint32_t node = NewNode(parent);
            doc_.nodes[node].isText = true;
            // The pointer is taken after NewNode, which may have moved the array.
            last = &doc_.nodes[node];
        }
        // CDATA content is copied unchanged, so "&amp;" in it stays five characters.
        if (decode)
            Decode(last->text, raw);
        else
            last->text.append(raw);
    }

    // Children up to and including "</" of the closing tag.
    void Content(std::uint32_t self, std::size_t depth) {
        for (;;) {
            const std::size_t lt = text_.find('<', pos_);
            // Without another "<" the element can never be closed, so the document is malformed.
            if (lt == std::string_view::npos) Fail();
            Text(self, text_.substr(pos_, lt - pos_), true);
            pos_ = lt;
            if (Starts("</")) {
                pos_ += 2;
                return;
            }
            if (Starts("<![CDATA[")) {
                pos_ += 9;
                const std::size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos) Fail();
                Text(self, text_.substr(pos_, end - pos_), false);
                pos_ = end + 3;
                continue;
            }
            // Comments and processing instructions must be tried before Element, whose name check
            // fails on "!" and "?".
            if (Misc()) continue;
            Element(self, depth + 1);
        }
    }

    std::string_view text_;
    const XmlLimits& limits_;
    // Byte offset into `text_`, shared by all the reading methods; each continues where the one
    // before it stopped.
    std::size_t pos_ = 0;
    XmlDocument doc_;
    XmlError error_ = XmlError::None;
    std::unordered_map<std::string, std::string> entities_;
    std::size_t expanded_ = 0; // characters produced by entity references so far
};

} // namespace

XmlResult ReadXml(std::span<const std::uint8_t> bytes, const XmlLimits& limits) {
    // The parser only views this string, so it has to live until Run returns. The result owns its
    // strings and does not depend on it.
    const std::optional<std::string> text = DocumentAsUtf8(bytes);
    if (!text) {
        XmlResult failed;
        failed.error = XmlError::Encoding;
        return failed;
    }
    return Parser(*text, limits).Run();
}

} // namespace wk::qzic::svg
