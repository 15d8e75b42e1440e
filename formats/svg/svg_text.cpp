/*
 * Turns a text element into glyph outlines in two passes. Collector walks the element and its
 * nested tspan and a children and flattens them into one array of characters, each with its
 * resolved position values and an index into a shared styles array. LayoutText then moves a pen
 * along that array, asks the glyph source for outlines, shifts each finished chunk by its anchor
 * and groups the outlines into runs. Finish has to run after Element and before the characters are
 * read, because it can remove some.
 */
#include "formats/svg/svg_text.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::svg {

namespace {

// The position lists of one open element, kept on Collector's stack while its content is read.
// Entries are looked up by character index minus start, so an outer element's lists go on counting
// through its nested children.
struct Positions {
    std::vector<Length> x, y, dx, dy;
    std::vector<double> rotate; // degrees; the last one holds for the characters after it
    std::size_t start = 0; // index of the element's first character
};

struct Char {
    char32_t code;
    std::size_t style; // index into the styles
    // Set only when a list gives an absolute position; the character then begins a new anchor
    // chunk. Empty is not the same as 0, which would move the pen.
    std::optional<double> x, y;
    double dx = 0, dy = 0;
    double rotate = 0;
};

// Decodes one UTF-8 sequence; malformed bytes give U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The lead byte tells how many continuation bytes follow, and 0x3F >> extra masks off its
    // length bits. C3 A9 has extra 1, so 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives U+00E9.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A byte that does not continue the sequence is left unread, so the next call decodes it
        // as a start of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

class Collector {
public:
    Collector(const SvgDocument& doc, double vw, double vh) : doc_(doc), vw_(vw), vh_(vh) {}

    void Element(std::uint32_t node, const Style& style) {
        if (styles_.size() > 10000) return;
        Positions pos;
        auto list = [&](std::string_view name) {
            const std::string* v = doc_.Attr(node, name);
            return v ? ParseLengthList(*v) : std::vector<Length>{};
        };
        pos.x = list("x");
        pos.y = list("y");
        pos.dx = list("dx");
        pos.dy = list("dy");
        if (const std::string* r = doc_.Attr(node, "rotate")) pos.rotate = ParseNumberList(*r);
        pos.start = chars.size();
        stack_.push_back(std::move(pos));
        styles.push_back(style);
        styles_.push_back(styles.size() - 1);
        const std::size_t own = styles.size() - 1;
        for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            const XmlNode& child = doc_.Node(c);
            if (child.isText) {
                Text(child.text, own, style.preserveSpace);
            } else if (doc_.IsSvg(c) && (child.LocalName() == "tspan" || child.LocalName() == "a")) {
                // With display off the whole subtree is skipped, so its characters use up no
                // entries of the outer lists.
                const Style cs = ComputeStyle(doc_, c, style);
                if (cs.display) Element(c, cs);
            } else if (doc_.IsSvg(c) && child.LocalName() == "tref") {
                // not supported: referenced text is left out
            }
        }
        stack_.pop_back();
    }

    // Trailing spaces go only where white space is collapsed. preserved_ runs parallel to chars,
    // so both must shrink together.
    void Finish() {
        while (!chars.empty() && chars.back().code == ' ' && !preserved_.back()) {
            chars.pop_back();
            preserved_.pop_back();
        }
    }

    std::vector<Char> chars;
    std::vector<Style> styles;

private:
    double Resolve(const Length& l, double reference, double fontSize) const {
        return ToUserUnits(l, reference, fontSize);
    }

    void Text(const std::string& text, std::size_t style, bool preserve) {
        for (std::size_t i = 0; i < text.size() && chars.size() < 100000;) {
            char32_t cp = NextCodePoint(text, i);
            if (!preserve) {
                // Line breaks vanish rather than become spaces, so "a", newline, "b" reads as
                // "ab". The space test looks at the last character kept, even one from another
                // element, so spaces also collapse across tspan borders.
                if (cp == '\n' || cp == '\r') continue;
                if (cp == '\t') cp = ' ';
                if (cp == ' ' && (chars.empty() || chars.back().code == ' ')) continue;
            } else if (cp == '\n' || cp == '\r' || cp == '\t') {
                cp = ' ';
            }
            Char c{cp, style, {}, {}, 0, 0, 0};
            const double fontSize = styles[style].fontSize;
            // The innermost element with a value for this character's position gives it.
            bool gotX = false, gotY = false, gotDx = false, gotDy = false, gotRotate = false;
            for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
                const std::size_t k = chars.size() - it->start;
                if (!gotX && k < it->x.size()) c.x = Resolve(it->x[k], vw_, fontSize), gotX = true;
                if (!gotY && k < it->y.size()) c.y = Resolve(it->y[k], vh_, fontSize), gotY = true;
                if (!gotDx && k < it->dx.size()) c.dx = Resolve(it->dx[k], vw_, fontSize), gotDx = true;
                if (!gotDy && k < it->dy.size()) c.dy = Resolve(it->dy[k], vh_, fontSize), gotDy = true;
                // Unlike the other lists this one does not run out, so a nested element's rotate
                // hides its ancestors' for all its characters.
                if (!gotRotate && !it->rotate.empty())
                    c.rotate = it->rotate[std::min(k, it->rotate.size() - 1)], gotRotate = true;
            }
            chars.push_back(c);
            preserved_.push_back(preserve);
        }
    }

    const SvgDocument& doc_;
    double vw_, vh_;
    std::vector<Positions> stack_;
    std::vector<std::size_t> styles_;
    std::vector<bool> preserved_;
};

} // namespace

TextLayout LayoutText(const SvgDocument& doc, std::uint32_t text, const Style& style, double vw, double vh,
                      GlyphSource* glyphs) {
    TextLayout layout;
    if (!glyphs) return layout;
    Collector collector(doc, vw, vh);
    collector.Element(text, style);
    collector.Finish();
    const std::vector<Char>& chars = collector.chars;
    // Glyph placements, then the anchor shift of each chunk.
    struct Placed {
        std::size_t style;
        Path outline; // placed in user space
        double x;
    };
    std::vector<Placed> placed;
    double penX = 0, penY = 0;
    std::size_t chunkStart = 0;
    double chunkStartX = 0;
    // Shifts the glyphs from chunkStart up to end by the anchor of the chunk's first glyph. A
    // chunk that starts at x 100 and leaves the pen at 160 is 60 wide, so Middle moves it by -30
    // and End by -60.
    auto closeChunk = [&](std::size_t end) {
        if (chunkStart >= end) return;
        const TextAnchor anchor = collector.styles[placed[chunkStart].style].textAnchor;
        const double width = penX - chunkStartX;
        const double shift = anchor == TextAnchor::Middle ? -width / 2 : anchor == TextAnchor::End ? -width : 0;
        if (shift != 0)
            for (std::size_t i = chunkStart; i < end; ++i)
                for (Point& p : placed[i].outline.points) p.x += shift;
    };
    for (const Char& c : chars) {
        if (c.x || c.y) {
            // The old chunk must be closed before the pen jumps, because its width is read from
            // penX.
            closeChunk(placed.size());
            if (c.x) penX = *c.x;
            if (c.y) penY = *c.y;
            chunkStart = placed.size();
            chunkStartX = penX;
        }
        penX += c.dx;
        penY += c.dy;
        const Style& s = collector.styles[c.style];
        const std::string family = s.fontFamily;
        FontRequest request{family, s.fontWeight, s.italic};
        Glyph glyph;
        Placed p{c.style, {}, penX};
        if (glyphs->Outline(request, c.code, glyph)) {
            const double size = s.fontSize;
            // Applied right to left: the glyph is scaled to the font size, turned about its own
            // origin, then moved to the pen.
            p.outline.Append(glyph.outline, Transform::Translate(penX, penY) * Transform::Rotate(c.rotate) *
                                                Transform::Scaling(size, size));
            penX += glyph.advance * size;
        }
        penX += s.letterSpacing + (c.code == ' ' ? s.wordSpacing : 0);
        placed.push_back(std::move(p));
    }
    closeChunk(placed.size());
    // Consecutive glyphs of one element's style form one run.
    std::size_t runStyle = static_cast<std::size_t>(-1);
    for (Placed& p : placed) {
        // A nested element splits its parent's run: text before, inside and after a tspan gives
        // three runs, though only two styles occur.
        if (p.style != runStyle) {
            layout.runs.push_back({collector.styles[p.style], {}});
            runStyle = p.style;
        }
        layout.runs.back().path.Append(p.outline, Transform{});
        layout.path.Append(p.outline, Transform{});
    }
    return layout;
}

} // namespace wk::qzic::svg
