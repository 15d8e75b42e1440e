#include "formats/svg/svg_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "formats/svg/path_measure.h"

namespace wk::qzic::svg {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);
constexpr std::size_t MaxCharacters = 100000;
constexpr std::size_t MaxElements = 10000;

struct Positions {
    std::vector<Length> x, y, dx, dy;
    std::vector<double> rotate; // degrees; the last one holds for the characters after it
    std::size_t start = 0;      // index of the element's first character
};

// text-decoration as the element that names it paints it.
struct Decoration {
    bool underline = false, overline = false, lineThrough = false;
    Style style;
    FontMetrics metrics;
};

// textLength on one element: its characters are spread or squeezed to that advance.
struct LengthAdjust {
    std::size_t begin, end; // characters
    double length;
    bool glyphs; // lengthAdjust="spacingAndGlyphs"
};

struct TextOnPath {
    std::shared_ptr<const PathMeasure> measure;
    double startOffset = 0;
    bool stretch = false; // method="stretch": the outlines bend with the path
};

struct Char {
    char32_t code;
    std::size_t style; // index into the styles
    std::optional<double> x, y;
    double dx = 0, dy = 0;
    double rotate = 0;
    double shift = 0;             // baseline-shift and baseline alignment, y downwards
    std::size_t decorations = None; // index into the decoration sets
    std::size_t path = None;        // index into the paths
    std::size_t language = None;    // index into the languages (xml:lang), for the shaper
    bool chunk = false;             // a new text chunk starts here (textPath, and behind one)
};

bool IsSpace(char32_t c) { return c == ' ' || c == 0xA0; }

// Characters that stand upright in vertical text under text-orientation: mixed (the wide scripts
// of East Asia, their punctuation and the full-width forms).
bool UprightInVertical(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Characters whose bidi class can be other than L: below U+0590 only the digits and neutrals,
// which take the paragraph's direction in a left-to-right paragraph anyway.
bool MayBeRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Scripts whose letters join: letter-spacing would break them apart (CSS Text 3, cursive tracking).
bool Cursive(char32_t c) {
    return (c >= 0x0600 && c <= 0x08FF) || (c >= 0x07C0 && c <= 0x07FF) || (c >= 0x1800 && c <= 0x18AF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10AC0 && c <= 0x10AFF) ||
           (c >= 0x10B80 && c <= 0x10BAF);
}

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

FontRequest Font(const Style& s) { return {s.fontFamily, s.fontWeight, s.italic, s.text.fontStretch}; }

// The offset of a baseline from the alphabetic one, y downwards, in em units.
double BaselineOffset(Baseline b, const FontMetrics& m) {
    switch (b) {
    case Baseline::Middle: return -m.xHeight / 2;
    case Baseline::Central: return (m.ascent + m.descent) / 2;
    case Baseline::Hanging: return m.ascent * 0.8;
    case Baseline::Mathematical: return m.ascent / 2;
    case Baseline::TextBeforeEdge: return m.ascent;
    case Baseline::TextAfterEdge:
    case Baseline::Ideographic: return m.descent;
    default: return 0;
    }
}

// Walks a text element's content: its characters with their styles, positions, baselines,
// decorations, paths and length adjustments.
class Collector {
public:
    Collector(const SvgDocument& doc, double vw, double vh, TextShaper& shaper)
        : doc_(doc), vw_(vw), vh_(vh), shaper_(shaper) {}

    void Element(std::uint32_t node, const Style& style, double parentShift) {
        if (styles.size() > MaxElements) return;
        Positions pos;
        auto list = [&](std::string_view name) {
            const std::string* v = doc_.Attr(node, name);
            return v ? ParseLengthList(*v) : std::vector<Length>{};
        };
        const bool onPath = doc_.Tag(node) == "textPath";
        if (!onPath) {
            pos.x = list("x");
            pos.y = list("y");
        }
        pos.dx = list("dx");
        pos.dy = list("dy");
        if (const std::string* r = doc_.Attr(node, "rotate")) pos.rotate = ParseNumberList(*r);
        pos.start = chars.size();
        stack_.push_back(std::move(pos));
        styles.push_back(style);
        const std::size_t own = styles.size() - 1;
        const double shift = parentShift + Shift(style);
        const std::size_t decorationsBefore = decorationStack_.size();
        Decorate(node, style);
        const std::size_t pathBefore = path_;
        const std::size_t languageBefore = language_;
        Language(node);
        if (onPath) path_ = PathOf(node, style);
        const std::size_t first = chars.size();
        for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            const XmlNode& child = doc_.Node(c);
            if (child.isText) {
                Text(child.text, own, style.preserveSpace, shift);
                continue;
            }
            if (!doc_.IsSvg(c)) continue;
            const std::string_view tag = child.LocalName();
            // A textPath inside a textPath, or one in a tspan, is not drawn.
            const bool nestedPath = tag == "textPath" && (onPath || path_ != None || doc_.Tag(node) != "text");
            if (tag == "tspan" || tag == "a" || (tag == "textPath" && !nestedPath)) {
                const Style cs = ComputeStyle(doc_, c, style);
                if (cs.display) Element(c, cs, shift);
                else Collapse(c, cs.preserveSpace);
            } else if (tag == "tref") {
                Tref(c, style, shift);
            }
        }
        if (onPath) {
            if (first < chars.size()) chars[first].chunk = true;
            path_ = pathBefore;
            afterPath_ = true; // the text behind a path goes on where its last glyph ended
        }
        Adjust(node, style, first);
        language_ = languageBefore;
        if (decorationStack_.size() != decorationsBefore) {
            decorationStack_.resize(decorationsBefore);
            sets_ = None;
        }
        stack_.pop_back();
    }

    void Finish() {
        while (!chars.empty() && chars.back().code == ' ' && !preserved_.back()) {
            chars.pop_back();
            preserved_.pop_back();
        }
        for (LengthAdjust& a : adjust) a.end = std::min(a.end, chars.size());
    }

    std::vector<Char> chars;
    std::vector<Style> styles;
    std::vector<Decoration> decorations;
    std::vector<std::vector<std::size_t>> decorationSets;
    std::vector<TextOnPath> paths;
    std::vector<LengthAdjust> adjust;
    std::vector<std::string> languages;

private:
    // The language of the element: its own xml:lang (or lang), else its nearest ancestor's.
    void Language(std::uint32_t node) {
        for (std::uint32_t n = node; n != XmlNode::None; n = doc_.Node(n).parent) {
            const std::string* lang = doc_.Node(n).Attribute("xml:lang");
            if (!lang) lang = doc_.Node(n).Attribute("lang");
            if (!lang) continue;
            if (language_ == None || languages[language_] != *lang) {
                if (languages.size() > MaxElements) return;
                languages.push_back(*lang);
                language_ = languages.size() - 1;
            }
            return;
        }
    }

    // baseline-shift and the baseline this element aligns to, as an offset from its parent's.
    double Shift(const Style& s) {
        const TextStyle& t = s.text;
        if (t.baselineShift.kind == BaselineShift::Kind::Baseline && t.alignmentBaseline == Baseline::Auto &&
            t.dominantBaseline == Baseline::Auto)
            return 0;
        const FontMetrics m = shaper_.Metrics(Font(s));
        double shift = 0;
        switch (t.baselineShift.kind) {
        case BaselineShift::Kind::Sub: shift = m.subscriptOffset * s.fontSize; break;
        case BaselineShift::Kind::Super: shift = m.superscriptOffset * s.fontSize; break;
        case BaselineShift::Kind::Length:
            shift = -ToUserUnits(t.baselineShift.length, s.fontSize, s.fontSize);
            break;
        case BaselineShift::Kind::Baseline: break;
        }
        if (t.vertical) return shift;
        const Baseline b = t.alignmentBaseline != Baseline::Auto ? t.alignmentBaseline : t.dominantBaseline;
        return shift - BaselineOffset(b, m) * s.fontSize;
    }

    void Decorate(std::uint32_t node, const Style& style) {
        const std::string* value = doc_.Property(node, "text-decoration");
        if (!value) return;
        Decoration d;
        d.underline = value->find("underline") != std::string::npos;
        d.overline = value->find("overline") != std::string::npos;
        d.lineThrough = value->find("line-through") != std::string::npos;
        if (!d.underline && !d.overline && !d.lineThrough) return;
        d.style = style;
        d.metrics = shaper_.Metrics(Font(style));
        decorations.push_back(std::move(d));
        decorationStack_.push_back(decorations.size() - 1);
        sets_ = None;
    }

    std::size_t DecorationSet() {
        if (decorationStack_.empty()) return None;
        if (sets_ == None) {
            decorationSets.push_back(decorationStack_);
            sets_ = decorationSets.size() - 1;
        }
        return sets_;
    }

    // The path that a textPath follows: its href's path element (in that element's user space,
    // its transform applied) or its own path attribute. Text paths that follow one element the
    // same way share its measure.
    std::size_t PathOf(std::uint32_t node, const Style& style) {
        const std::string* side = doc_.Attr(node, "side");
        const bool reversed = side && *side == "right";
        std::shared_ptr<const PathMeasure> measure;
        if (const std::string* d = doc_.Attr(node, "path")) {
            measure = std::make_shared<const PathMeasure>(ParsePathData(*d), Transform{}, reversed);
        } else if (const std::string* href = doc_.Attr(node, "href")) {
            const std::optional<std::uint32_t> target = doc_.Find(UrlFragment(*href, true));
            const std::string* d = target && doc_.IsSvg(*target) && doc_.Tag(*target) == "path" ? doc_.Attr(*target, "d") : nullptr;
            if (d) {
                std::shared_ptr<const PathMeasure>& shared = measures_[{*target, reversed}];
                if (!shared) {
                    Transform t;
                    if (const std::string* tr = doc_.Attr(*target, "transform"))
                        if (const auto m = ParseTransform(*tr)) t = *m;
                    shared = std::make_shared<const PathMeasure>(ParsePathData(*d), t, reversed);
                }
                measure = shared;
            }
        }
        // Without a path, a path of no length: everything on it is left out.
        if (!measure) measure = std::make_shared<const PathMeasure>(Path{}, Transform{}, false);
        double offset = 0;
        if (const std::string* so = doc_.Attr(node, "startOffset"))
            if (const auto l = ParseLength(*so))
                offset = ToUserUnits(*l, measure->Length(), style.fontSize);
        const std::string* method = doc_.Attr(node, "method");
        paths.push_back({std::move(measure), offset, method && *method == "stretch"});
        return paths.size() - 1;
    }

    // tref: the character data of the referenced element and its descendants, in the tref's
    // own style and positions.
    void Tref(std::uint32_t node, const Style& parent, double shift) {
        const std::string* href = doc_.Attr(node, "href");
        const std::optional<std::uint32_t> target = href ? doc_.Find(UrlFragment(*href, true)) : std::nullopt;
        if (!target) return;
        const Style style = ComputeStyle(doc_, node, parent);
        if (!style.display) return;
        std::string text;
        CharacterData(*target, text, 0);
        Positions pos;
        if (const std::string* v = doc_.Attr(node, "x")) pos.x = ParseLengthList(*v);
        if (const std::string* v = doc_.Attr(node, "y")) pos.y = ParseLengthList(*v);
        if (const std::string* v = doc_.Attr(node, "dx")) pos.dx = ParseLengthList(*v);
        if (const std::string* v = doc_.Attr(node, "dy")) pos.dy = ParseLengthList(*v);
        pos.start = chars.size();
        stack_.push_back(std::move(pos));
        styles.push_back(style);
        Text(text, styles.size() - 1, style.preserveSpace, shift + Shift(style));
        stack_.pop_back();
    }

    void CharacterData(std::uint32_t node, std::string& out, int depth) {
        if (depth > 32 || out.size() > MaxCharacters) return;
        for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            if (doc_.Node(c).isText) out += doc_.Node(c).text;
            else CharacterData(c, out, depth + 1);
        }
    }

    void Adjust(std::uint32_t node, const Style& style, std::size_t first) {
        const std::string* tl = doc_.Attr(node, "textLength");
        if (!tl || first >= chars.size()) return;
        const std::optional<Length> l = ParseLength(*tl);
        if (!l) return;
        const double length = ToUserUnits(*l, style.text.vertical ? vh_ : vw_, style.fontSize);
        if (!(length >= 0) || !std::isfinite(length)) return;
        const std::string* how = doc_.Attr(node, "lengthAdjust");
        adjust.push_back({first, chars.size(), length, how && *how == "spacingAndGlyphs"});
    }

    // White space collapses across an element that is not displayed, as if its characters were
    // there: "a <tspan display='none'>b</tspan> c" keeps both spaces.
    void Collapse(std::uint32_t node, bool preserve) {
        std::string text;
        CharacterData(node, text, 0);
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = NextCodePoint(text, i);
            if (!preserve && (cp == '\n' || cp == '\r')) continue;
            if (preserve || !(IsCollapsible(cp) && lastSpace_)) lastSpace_ = IsCollapsible(cp);
        }
    }

    static bool IsCollapsible(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void Text(const std::string& text, std::size_t style, bool preserve, double shift) {
        for (std::size_t i = 0; i < text.size() && chars.size() < MaxCharacters;) {
            char32_t cp = NextCodePoint(text, i);
            if (!preserve) {
                if (cp == '\n' || cp == '\r') continue;
                if (cp == '\t') cp = ' ';
                if (cp == ' ' && lastSpace_) continue;
            } else if (cp == '\n' || cp == '\r' || cp == '\t') {
                cp = ' ';
            }
            lastSpace_ = cp == ' ';
            Char c{cp, style, {}, {}, 0, 0, 0, shift, DecorationSet(), path_, language_, false};
            const double fontSize = styles[style].fontSize;
            // The innermost element with a value for this character's position gives it.
            bool gotX = false, gotY = false, gotDx = false, gotDy = false, gotRotate = false;
            for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
                const std::size_t k = chars.size() - it->start;
                if (!gotX && k < it->x.size()) c.x = ToUserUnits(it->x[k], vw_, fontSize), gotX = true;
                if (!gotY && k < it->y.size()) c.y = ToUserUnits(it->y[k], vh_, fontSize), gotY = true;
                if (!gotDx && k < it->dx.size()) c.dx = ToUserUnits(it->dx[k], vw_, fontSize), gotDx = true;
                if (!gotDy && k < it->dy.size()) c.dy = ToUserUnits(it->dy[k], vh_, fontSize), gotDy = true;
                if (!gotRotate && !it->rotate.empty())
                    c.rotate = it->rotate[std::min(k, it->rotate.size() - 1)], gotRotate = true;
            }
            if (afterPath_ && path_ == None) c.chunk = true;
            afterPath_ = false;
            chars.push_back(c);
            preserved_.push_back(preserve);
        }
    }

    const SvgDocument& doc_;
    double vw_, vh_;
    TextShaper& shaper_;
    std::vector<Positions> stack_;
    std::vector<bool> preserved_;
    std::vector<std::size_t> decorationStack_;
    std::size_t sets_ = None; // the decoration set of decorationStack_, once made
    std::size_t path_ = None;
    std::size_t language_ = None;
    std::map<std::pair<std::uint32_t, bool>, std::shared_ptr<const PathMeasure>> measures_;
    bool afterPath_ = false;
    bool lastSpace_ = true; // the last character kept (or passed over unseen) was a space
};

// One glyph placed in the chunk's inline space: along the inline axis from the chunk's start,
// the cross axis as in user space.
struct Placed {
    std::uint32_t font, glyph;
    std::size_t ch;   // the logical character of its cluster
    Point at;         // the glyph origin
    double width;     // the cluster's advance (on the first glyph of a cluster, else 0)
    bool clusterStart;
    double scaleX = 1; // lengthAdjust="spacingAndGlyphs"
};

class Layouter {
public:
    Layouter(Collector& c, TextShaper& shaper) : c_(c), shaper_(shaper) {}

    TextLayout Run() {
        const std::vector<Char>& chars = c_.chars;
        std::size_t start = 0;
        for (std::size_t i = 1; i <= chars.size(); ++i)
            if (i == chars.size() || chars[i].x || chars[i].y || chars[i].chunk ||
                chars[i].path != chars[i - 1].path) {
                Chunk(start, i);
                start = i;
            }
        return Finish();
    }

private:
    const Style& StyleOf(std::size_t ch) const { return c_.styles[c_.chars[ch].style]; }

    void Chunk(std::size_t begin, std::size_t end) {
        if (begin >= end) return;
        const std::vector<Char>& chars = c_.chars;
        const Style& first = StyleOf(begin);
        const bool vertical = first.text.vertical && chars[begin].path == None;
        const Point axis = vertical ? Point{0, 1} : Point{1, 0};
        // Where the chunk starts: its absolute position, else where the last one ended.
        Point origin = pen_;
        if (chars[begin].x) origin.x = *chars[begin].x;
        if (chars[begin].y) origin.y = *chars[begin].y;
        if (chars[begin].path != None) origin = {c_.paths[chars[begin].path].startOffset, 0};

        // Embedding levels, then runs of one level and one font.
        std::u32string text;
        text.reserve(end - begin);
        bool mixed = first.text.rightToLeft;
        for (std::size_t i = begin; i < end; ++i) {
            text.push_back(chars[i].code);
            mixed |= MayBeRightToLeft(chars[i].code);
        }
        const TextDirection base = first.text.rightToLeft ? TextDirection::RightToLeft : TextDirection::LeftToRight;
        std::vector<std::uint8_t> levels(text.size(), 0);
        if (mixed && !vertical) shaper_.BidiLevels(text, base, levels);
        if (levels.size() != text.size()) levels.assign(text.size(), 0);
        for (std::size_t i = begin; i < end; ++i)
            if (StyleOf(i).text.bidiOverride) levels[i - begin] = StyleOf(i).text.rightToLeft ? 1 : 0;

        struct RunSpan {
            std::size_t begin, end;
            std::uint8_t level;
        };
        std::vector<RunSpan> runs;
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i + 1;
            while (j < end && levels[j - begin] == levels[i - begin] && SameFont(StyleOf(i), StyleOf(j)) &&
                   chars[j].language == chars[i].language)
                ++j;
            runs.push_back({i, j, levels[i - begin]});
            i = j;
        }
        std::vector<std::uint8_t> runLevels;
        for (const RunSpan& r : runs) runLevels.push_back(r.level);
        const std::vector<std::uint32_t> order = VisualOrder(runLevels);

        // Glyphs in visual order, with the pen moving along the inline axis.
        std::vector<Placed> placed;
        Point pen{0, 0};
        std::vector<ShapedGlyph> glyphs;
        for (std::uint32_t r : order) {
            const RunSpan& run = runs[r];
            const Style& s = StyleOf(run.begin);
            ShapeRequest request;
            request.text = std::u32string_view(text).substr(run.begin - begin, run.end - run.begin);
            request.font = Font(s);
            request.size = s.fontSize;
            request.direction = run.level % 2 ? TextDirection::RightToLeft : TextDirection::LeftToRight;
            request.kerning = s.text.kerning;
            request.ligatures = s.text.ligatures;
            if (chars[run.begin].language != None) request.language = c_.languages[chars[run.begin].language];
            shaper_.Shape(request, glyphs);
            for (std::size_t g = 0; g < glyphs.size();) {
                // One cluster: its glyphs and the characters they stand for.
                const std::uint32_t cluster = glyphs[g].cluster;
                std::size_t h = g + 1;
                while (h < glyphs.size() && glyphs[h].cluster == cluster) ++h;
                const std::size_t ch = run.begin + std::min<std::size_t>(cluster, run.end - run.begin - 1);
                const Char& c = chars[ch];
                const Style& cs = StyleOf(ch);
                pen = pen + Point{c.dx, c.dy};
                const bool upright = vertical && (cs.text.upright || (!cs.text.sideways && UprightInVertical(c.code)));
                double advance = 0;
                for (std::size_t k = g; k < h; ++k) advance += glyphs[k].advance;
                const double inlineAdvance = upright ? cs.fontSize : advance;
                double along = 0;
                for (std::size_t k = g; k < h; ++k) {
                    Placed p{glyphs[k].font, glyphs[k].glyph, ch, {}, k == g ? inlineAdvance : 0, k == g};
                    Point at = pen + Point{glyphs[k].offsetX + along, glyphs[k].offsetY};
                    if (vertical) at = pen + Point{glyphs[k].offsetY, glyphs[k].offsetX + along};
                    p.at = at + Point{0, c.shift};
                    if (vertical) p.at = at;
                    along += glyphs[k].advance;
                    placed.push_back(p);
                }
                double step = inlineAdvance + (Cursive(c.code) ? 0 : cs.letterSpacing);
                if (IsSpace(c.code)) step += cs.wordSpacing;
                pen = pen + axis * step;
                g = h;
            }
        }
        AdjustLengths(begin, end, placed, axis, pen);

        // text-anchor on the chunk's inline extent; start and end swap in a right-to-left one.
        TextAnchor anchor = first.textAnchor;
        if (first.text.rightToLeft && anchor != TextAnchor::Middle)
            anchor = anchor == TextAnchor::Start ? TextAnchor::End : TextAnchor::Start;
        const double extent = Dot(pen, axis);
        const double shift = anchor == TextAnchor::Middle ? -extent / 2 : anchor == TextAnchor::End ? -extent : 0;

        const std::size_t pathIndex = chars[begin].path;
        for (Placed& p : placed) {
            p.at = p.at + axis * shift;
            Emit(p, origin, vertical, pathIndex);
        }
        pen_ = pathIndex == None ? origin + pen + axis * shift : lastPathPoint_;
    }

    static bool SameFont(const Style& a, const Style& b) {
        return a.fontFamily == b.fontFamily && a.fontWeight == b.fontWeight && a.italic == b.italic &&
               a.text.fontStretch == b.text.fontStretch &&
               a.fontSize == b.fontSize && a.text.kerning == b.text.kerning && a.text.ligatures == b.text.ligatures &&
               a.text.vertical == b.text.vertical;
    }

    // textLength: the characters of each element that has one are spaced out (or their glyphs
    // stretched as well) until their advance is that length; what follows them moves along. Spacing
    // goes after every cluster, the last one too, in steps that fill the gaps between them, as
    // resvg sets it; a single cluster is not spaced.
    void AdjustLengths(std::size_t begin, std::size_t end, std::vector<Placed>& placed, Point axis, Point& pen) {
        for (const LengthAdjust& a : c_.adjust) {
            if (a.begin < begin || a.end > end || a.begin >= a.end) continue;
            double lo = 1e300, hi = -1e300;
            std::size_t clusters = 0;
            for (const Placed& p : placed)
                if (p.ch >= a.begin && p.ch < a.end && p.clusterStart) {
                    const double u = Dot(p.at, axis);
                    lo = std::min(lo, u);
                    hi = std::max(hi, u + p.width);
                    ++clusters;
                }
            if (clusters == 0 || !(hi > lo)) continue;
            const double scale = a.length / (hi - lo);
            const double gap = clusters > 1 ? (a.length - (hi - lo)) / static_cast<double>(clusters - 1) : 0;
            const double after = a.glyphs ? a.length - (hi - lo) : gap * static_cast<double>(clusters);
            double k = -1;
            for (Placed& p : placed) {
                const double u = Dot(p.at, axis);
                if (p.ch >= a.begin && p.ch < a.end) {
                    if (a.glyphs) {
                        p.at = p.at + axis * ((u - lo) * (scale - 1));
                        p.scaleX *= scale;
                        p.width *= scale;
                    } else {
                        if (p.clusterStart) k += 1;
                        p.at = p.at + axis * (gap * std::max(k, 0.0));
                    }
                } else if (u >= hi - 1e-9) {
                    p.at = p.at + axis * after;
                }
            }
            pen = pen + axis * after;
        }
    }

    // The glyph's outline into user space: straight from the chunk's origin, or along its path.
    void Emit(const Placed& p, Point origin, bool vertical, std::size_t pathIndex) {
        const Char& c = c_.chars[p.ch];
        const Style& s = StyleOf(p.ch);
        const double size = s.fontSize;
        Transform place;
        if (pathIndex != None) {
            // The cluster's middle on the path; the glyph turned to the path's direction there.
            const PathMeasure& measure = *c_.paths[pathIndex].measure;
            const double width = ClusterWidth(p);
            const double mid = origin.x + clusterStart_ + width / 2;
            Point on;
            double angle = 0;
            if (!measure.At(mid, on, angle)) return;
            place = Transform::Translate(on.x, on.y) * Transform::Rotate(angle) *
                    Transform::Translate(-width / 2 + (p.at.x - clusterStart_), p.at.y);
            lastPathPoint_ = on;
        } else if (vertical) {
            const bool upright = s.text.upright || (!s.text.sideways && UprightInVertical(c.code));
            const FontMetrics& m = Metrics(s);
            place = Transform::Translate(origin.x + p.at.x, origin.y + p.at.y);
            if (upright) place = place * Transform::Translate(-size / 2, -m.ascent * size);
            else place = place * Transform::Rotate(90) * Transform::Translate(0, -(m.ascent + m.descent) / 2 * size);
        } else {
            place = Transform::Translate(origin.x + p.at.x, origin.y + p.at.y);
        }
        if (c.rotate != 0) place = place * Transform::Rotate(c.rotate);
        const Transform glyph = place * Transform::Scaling(size * p.scaleX, size);
        Decorate(p, place);
        const Path* outline = OutlineOf(p.font, p.glyph);
        if (!outline || !s.visible) return;
        if (runs_.empty() || runs_.back().style != c.style) runs_.push_back({c.style, {}});
        if (pathIndex != None && c_.paths[pathIndex].stretch) {
            Transform straight = Transform::Translate(origin.x + p.at.x, p.at.y);
            if (c.rotate != 0) straight = straight * Transform::Rotate(c.rotate);
            runs_.back().path.Append(Bend(*outline, straight * Transform::Scaling(size * p.scaleX, size),
                                          *c_.paths[pathIndex].measure),
                                     Transform{});
        } else {
            runs_.back().path.Append(*outline, glyph);
        }
    }

    // An outline laid straight along the path's length (x the distance, y across it), each of
    // its points moved onto the path and off it along the normal there.
    static Path Bend(const Path& outline, const Transform& straight, const PathMeasure& measure) {
        Path bent = outline;
        for (Point& q : bent.points) {
            const Point u = straight.Apply(q);
            Point on;
            double angle = 0;
            if (!measure.At(std::clamp(u.x, 0.0, measure.Length()), on, angle)) continue;
            const double r = angle * 3.14159265358979323846 / 180;
            q = on + Point{-std::sin(r), std::cos(r)} * u.y;
        }
        return bent;
    }

    // The advance of the cluster that `p` belongs to; glyphs come cluster by cluster.
    double ClusterWidth(const Placed& p) {
        if (p.clusterStart) {
            clusterWidth_ = p.width;
            clusterStart_ = p.at.x;
        }
        return clusterWidth_;
    }

    // The decoration lines under, over and through the cluster, in the cluster's own space.
    void Decorate(const Placed& p, const Transform& place) {
        const Char& c = c_.chars[p.ch];
        if (!p.clusterStart || c.decorations == None) return;
        for (std::size_t d : c_.decorationSets[c.decorations]) {
            const Decoration& dec = c_.decorations[d];
            const double size = dec.style.fontSize;
            const FontMetrics& m = dec.metrics;
            // Lines at the decorating element's baseline, which baseline-shift below it moves away from.
            const double base = -c.shift;
            auto line = [&](std::vector<Path>& into, double centre, double thickness) {
                Path rect;
                // resvg's and browsers' lines sit half a thickness above the font's centre line.
                const double y0 = base + (centre - thickness) * size, y1 = y0 + thickness * size;
                const double w = p.width + StyleOf(p.ch).letterSpacing;
                rect.MoveTo(place.Apply({0, y0}));
                rect.LineTo(place.Apply({w, y0}));
                rect.LineTo(place.Apply({w, y1}));
                rect.LineTo(place.Apply({0, y1}));
                rect.Close();
                if (into.size() <= d) into.resize(d + 1);
                into[d].Append(rect, Transform{});
            };
            if (dec.underline) line(under_, m.underlinePosition, m.underlineThickness);
            if (dec.overline) line(under_, m.ascent + m.underlineThickness / 2, m.underlineThickness);
            if (dec.lineThrough) line(through_, m.strikeoutPosition, m.strikeoutThickness);
        }
    }

    const FontMetrics& Metrics(const Style& s) {
        const std::string key = s.fontFamily + "|" + std::to_string(s.fontWeight) + (s.italic ? "i" : "") + "|" +
                                std::to_string(s.text.fontStretch);
        auto it = metrics_.find(key);
        if (it == metrics_.end()) it = metrics_.emplace(key, shaper_.Metrics(Font(s))).first;
        return it->second;
    }

    const Path* OutlineOf(std::uint32_t font, std::uint32_t glyph) {
        const Path* outline = shaper_.Outline(font, glyph);
        return outline && !outline->Empty() ? outline : nullptr;
    }

    // Underlines and overlines go below the glyphs, lines through above them.
    TextLayout Finish() {
        TextLayout layout;
        auto decorations = [&](const std::vector<Path>& lines) {
            for (std::size_t d = 0; d < lines.size(); ++d)
                if (!lines[d].Empty() && c_.decorations[d].style.visible)
                    layout.runs.push_back({c_.decorations[d].style, lines[d]});
        };
        decorations(under_);
        for (GlyphRunDraft& r : runs_) layout.runs.push_back({c_.styles[r.style], std::move(r.path)});
        decorations(through_);
        for (const TextRun& r : layout.runs) layout.path.Append(r.path, Transform{});
        return layout;
    }

    struct GlyphRunDraft {
        std::size_t style;
        Path path;
    };

    Collector& c_;
    TextShaper& shaper_;
    Point pen_{0, 0};
    Point lastPathPoint_{0, 0};
    double clusterWidth_ = 0, clusterStart_ = 0;
    std::vector<GlyphRunDraft> runs_;
    std::vector<Path> under_, through_; // by decoration
    std::map<std::string, FontMetrics> metrics_;
};

} // namespace

TextLayout LayoutText(const SvgDocument& doc, std::uint32_t text, const Style& style, double vw, double vh,
                      TextShaper* shaper) {
    if (!shaper) return {};
    Collector collector(doc, vw, vh, *shaper);
    collector.Element(text, style, 0);
    collector.Finish();
    return Layouter(collector, *shaper).Run();
}

} // namespace wk::qzic::svg
