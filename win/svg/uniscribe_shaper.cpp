/*
 * Turns SVG text into positioned glyphs, outlines, font metrics and bidi levels with Uniscribe and
 * GDI. Shape converts the text to UTF-16, splits it into items, and offers an item to the faces
 * from Faces in order until ShapeItem accepts one. FaceNumber creates fonts on demand and gives
 * them numbers, which travel in the shaped glyphs and come back to Outline. Fonts share one memory
 * DC, so code that measures, shapes or reads outlines selects its font there first. Lengths are
 * fractions of an em or scaled to the requested size, with y downwards, so upward GDI values
 * change sign.
 */
#include "win/svg/uniscribe_shaper.h"

#include <algorithm>
#include <cstring>

#include "win/resources/dc_scopes.h"

namespace wk::qzic {

namespace {

using svg::Point;

// Glyph outlines are asked for at this em size in device units, then scaled to 1 em.
constexpr int EmUnits = 2048;

// Splits a CSS font-family list at commas and strips blanks and quotes from both ends of an item:
// `"Open Sans", serif` gives L"Open Sans" and L"serif". Items left empty, as by a doubled comma,
// are dropped.
std::vector<std::wstring> FamilyNames(std::string_view list) {
    std::vector<std::wstring> out;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '"' || item.front() == '\'')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '"' || item.back() == '\'')) item.remove_suffix(1);
        // A LOGFONT face name has LF_FACESIZE units including its terminator, so a name that could
        // not fit is skipped. The test counts UTF-8 bytes, and UTF-16 never needs more units than
        // that.
        if (!item.empty() && item.size() < LF_FACESIZE) {
            // The byte count is passed explicitly, so n counts no terminator and the string gets
            // exactly the converted units.
            const int n = ::MultiByteToWideChar(CP_UTF8, 0, item.data(), static_cast<int>(item.size()), nullptr, 0);
            std::wstring wide(static_cast<std::size_t>(n), L'\0');
            ::MultiByteToWideChar(CP_UTF8, 0, item.data(), static_cast<int>(item.size()), wide.data(), n);
            out.push_back(std::move(wide));
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// The CSS generic families as Windows browsers map them.
const wchar_t* GenericFace(const std::wstring& name) {
    // Matching ignores case. A null result tells Faces that the name is an ordinary family, to be
    // looked up among the installed ones.
    if (_wcsicmp(name.c_str(), L"serif") == 0) return L"Times New Roman";
    if (_wcsicmp(name.c_str(), L"sans-serif") == 0) return L"Arial";
    if (_wcsicmp(name.c_str(), L"monospace") == 0) return L"Courier New";
    if (_wcsicmp(name.c_str(), L"cursive") == 0) return L"Comic Sans MS";
    if (_wcsicmp(name.c_str(), L"fantasy") == 0) return L"Impact";
    return nullptr;
}

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 ends the enumeration: one match is enough to know that the family exists.
    return 0;
}

bool FamilyInstalled(HDC dc, const std::wstring& face) {
    LOGFONTW query{};
    // DEFAULT_CHARSET matches a family whatever character sets it supports. The struct starts
    // zeroed and at most LF_FACESIZE - 1 units are copied, so the name stays terminated.
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    ::EnumFontFamiliesExW(dc, &query, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The fraction is unsigned and adds to the signed whole part: value -1 with fract 0x8000 is -0.5.
double Fixed(FIXED f) { return f.value + f.fract / 65536.0; }

// A TrueType outline as GetGlyphOutlineW returns it (GGO_NATIVE): closed contours of lines and
// quadratic B-splines, y upwards, in device units.
void DecodeOutline(const std::uint8_t* data, DWORD size, svg::Path& path) {
    // Scales to 1 em and flips y: a point at 1024 units right and 512 up becomes (0.5, -0.25).
    auto pt = [](const POINTFX& p) { return Point{Fixed(p.x) / EmUnits, -Fixed(p.y) / EmUnits}; };
    DWORD at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= size) {
        TTPOLYGONHEADER header;
        // Records are copied out with memcpy because a byte buffer promises no alignment for these
        // structs.
        std::memcpy(&header, data + at, sizeof header);
        // cb covers the contour's header and its curve records. A value below the header size
        // would keep the outer loop from advancing properly, and one beyond the buffer would send
        // the reads below past its end; either ends decoding with the contours already added.
        if (header.cb < sizeof header || header.cb > size - at) return;
        const DWORD end = at + header.cb;
        Point current = pt(header.pfxStart);
        path.MoveTo(current);
        DWORD c = at + sizeof header;
        while (c + 4 <= end) {
            WORD type, count;
            std::memcpy(&type, data + c, 2);
            std::memcpy(&count, data + c + 2, 2);
            // A record is a 4-byte head, type and count, followed by count points of 8 bytes, so
            // three points take 28 bytes.
            const DWORD bytes = 4 + DWORD{count} * sizeof(POINTFX);
            // A record that is empty or runs past the contour ends this contour only; it is closed
            // with what was read, and decoding goes on at the next header.
            if (count == 0 || c + bytes > end) break;
            std::vector<POINTFX> points(count);
            std::memcpy(points.data(), data + c + 4, count * sizeof(POINTFX));
            if (type == TT_PRIM_LINE) {
                // current is updated inside the call because a following spline record starts
                // where this line ended.
                for (const POINTFX& p : points) path.LineTo(current = pt(p));
            } else if (type == TT_PRIM_QSPLINE) {
                // All points but the last are controls, and the on-curve point between two
                // neighbouring controls is implied as their midpoint. With points A, B, C the
                // first curve has control A and ends at (A + B) / 2, the second has control B and
                // ends at C.
                for (WORD i = 0; i + 1 < count; ++i) {
                    const Point control = pt(points[i]);
                    const Point next = i + 2 < count ? (control + pt(points[i + 1])) * 0.5 : pt(points[i + 1]);
                    path.QuadTo(current, control, next);
                    current = next;
                }
            } else if (type == TT_PRIM_CSPLINE) {
                // Cubic points come in threes, two controls and an end; an incomplete group at the
                // end is ignored.
                for (WORD i = 0; i + 2 < count; i += 3) {
                    path.CubicTo(pt(points[i]), pt(points[i + 1]), pt(points[i + 2]));
                    current = pt(points[i + 2]);
                }
            }
            c += bytes;
        }
        path.Close();
        at = end;
    }
}

// UTF-16 of the text, and for each of its units the index of the character it belongs to.
std::wstring Utf16(std::u32string_view text, std::vector<std::uint32_t>& owner) {
    std::wstring out;
    out.reserve(text.size());
    owner.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Lone surrogates and values above U+10FFFF have no UTF-16 form, so they become the
        // replacement character. They still take one unit, so the owner indices keep matching the
        // input.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give 0xD83D, the low
            // ten bits 0x200 give 0xDE00. Both units get the same owner, one pushed here and one
            // after the branch.
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            owner.push_back(static_cast<std::uint32_t>(i));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
        owner.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
}

// The items of a text: scripts, and bidi levels from the given paragraph level.
std::vector<SCRIPT_ITEM> Itemize(const std::wstring& text, int level, std::vector<OPENTYPE_TAG>* tags) {
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    // The paragraph level, 0 for left-to-right or 1 for right-to-left, is what the bidi analysis
    // starts from.
    state.uBidiLevel = static_cast<WORD>(level);
    const int max = static_cast<int>(text.size()) + 2;
    // ScriptItemizeOpenType writes a closing item after the real ones, so the buffer has one entry
    // more than the maximum it is told.
    std::vector<SCRIPT_ITEM> items(static_cast<std::size_t>(max) + 1);
    std::vector<OPENTYPE_TAG> scripts(static_cast<std::size_t>(max) + 1);
    int count = 0;
    if (FAILED(::ScriptItemizeOpenType(text.c_str(), static_cast<int>(text.size()), max, &control, &state, items.data(),
                                       scripts.data(), &count)) ||
        count <= 0) {
        count = 0;
    }
    // Callers take an item's end from the next entry's iCharPos, so the end marker must be there
    // even after a failure. With count 0 it is the sole entry, and loops over the items do
    // nothing.
    items.resize(static_cast<std::size_t>(count) + 1); // the last one marks the end
    items[static_cast<std::size_t>(count)].iCharPos = static_cast<int>(text.size());
    if (tags) {
        scripts.resize(static_cast<std::size_t>(count));
        *tags = std::move(scripts);
    }
    return items;
}

constexpr OPENTYPE_TAG Tag(char a, char b, char c, char d) {
    // OpenType tags are held here with the first letter in the lowest byte: "kern" is 0x6E72656B.
    return static_cast<OPENTYPE_TAG>(a) | static_cast<OPENTYPE_TAG>(b) << 8 | static_cast<OPENTYPE_TAG>(c) << 16 |
           static_cast<OPENTYPE_TAG>(d) << 24;
}

} // namespace

// If no DC can be made, Shape and Metrics return before creating a face, so Outline finds no font
// number valid and returns null.
UniscribeShaper::UniscribeShaper() : dc_(::CreateCompatibleDC(nullptr)) {}

UniscribeShaper::~UniscribeShaper() {
    // A SCRIPT_CACHE is a bare handle that Uniscribe fills per font; no owner type releases it, so
    // it is freed here before the faces go.
    for (auto& f : faces_) ::ScriptFreeCache(&f->cache);
}

// Shapes and places one item with one face, returning false when the face cannot be used. The
// analysis is a copy because Uniscribe gets a writable pointer to it and the caller needs its own
// unchanged for the next face. After a false result the output vectors may hold partial data.
bool UniscribeShaper::ShapeItem(Face& face, const wchar_t* text, int length, SCRIPT_ANALYSIS analysis,
                                OPENTYPE_TAG script, const svg::ShapeRequest& request, bool allowMissing,
                                std::vector<WORD>& glyphs, std::vector<WORD>& clusters, std::vector<int>& advances,
                                std::vector<GOFFSET>& offsets) {
    const SelectedObject selected(dc_.get(), face.font.get());
    // Features are listed even when switched off: a value of 0 disables one the font would
    // otherwise apply by default. One range covers the whole item, and the same settings must go
    // to both the shape and the place call.
    OPENTYPE_FEATURE_RECORD features[] = {{Tag('k', 'e', 'r', 'n'), request.kerning ? 1L : 0L},
                                          {Tag('l', 'i', 'g', 'a'), request.ligatures ? 1L : 0L},
                                          {Tag('c', 'l', 'i', 'g'), request.ligatures ? 1L : 0L}};
    TEXTRANGE_PROPERTIES range{features, 3};
    // xml:lang as the font's language system (its localised forms); none means the default one.
    const std::string_view lang = svg::OpenTypeLanguage(request.language);
    const OPENTYPE_TAG language = lang.size() == 4 ? Tag(lang[0], lang[1], lang[2], lang[3]) : 0;
    TEXTRANGE_PROPERTIES* ranges[] = {&range};
    int rangeChars[] = {length};
    std::vector<SCRIPT_CHARPROP> charProps(static_cast<std::size_t>(length));
    clusters.assign(static_cast<std::size_t>(length), 0);
    // The glyph count is unknown beforehand, so the room starts from an estimate and doubles while
    // Uniscribe reports E_OUTOFMEMORY. Ten units get 31 glyphs, then 62, 124 and 248 before the
    // loop gives up.
    int max = length * 3 / 2 + 16;
    int count = 0;
    std::vector<SCRIPT_GLYPHPROP> glyphProps;
    HRESULT hr = E_OUTOFMEMORY;
    for (int attempt = 0; attempt < 4; ++attempt, max *= 2) {
        glyphs.assign(static_cast<std::size_t>(max), 0);
        glyphProps.assign(static_cast<std::size_t>(max), {});
        hr = ::ScriptShapeOpenType(dc_.get(), &face.cache, &analysis, script, language, rangeChars, ranges, 1, text, length, max,
                                   clusters.data(), charProps.data(), glyphs.data(), glyphProps.data(), &count);
        if (hr != E_OUTOFMEMORY) break;
    }
    if (FAILED(hr) || count <= 0) return false;
    glyphs.resize(static_cast<std::size_t>(count));
    glyphProps.resize(static_cast<std::size_t>(count));
    // A glyph the font lacks makes the item go to the next font.
    SCRIPT_FONTPROPERTIES props{};
    // Uniscribe requires the struct's size in cBytes before the call. If the properties cannot be
    // read, the missing-glyph test is skipped and the face is accepted.
    props.cBytes = sizeof props;
    if (!allowMissing && SUCCEEDED(::ScriptGetFontProperties(dc_.get(), &face.cache, &props)))
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] == props.wgDefault && !glyphProps[i].sva.fZeroWidth && text[0] != L' ') return false;
    advances.assign(glyphs.size(), 0);
    offsets.assign(glyphs.size(), {});
    ABC abc{};
    // Placement needs the clusters, character properties and glyph properties exactly as shaping
    // returned them, and the font must still be selected.
    hr = ::ScriptPlaceOpenType(dc_.get(), &face.cache, &analysis, script, language, rangeChars, ranges, 1, text, clusters.data(),
                               charProps.data(), length, glyphs.data(), glyphProps.data(), count, advances.data(),
                               offsets.data(), &abc);
    return SUCCEEDED(hr);
}

// Fills out with glyphs in visual order, left to right, each naming its face and the index of its
// source character. Text that is empty or over 100000 characters gives no glyphs.
void UniscribeShaper::Shape(const svg::ShapeRequest& request, std::vector<svg::ShapedGlyph>& out) {
    out.clear();
    if (!dc_ || request.text.empty() || request.text.size() > 100000) return;
    std::vector<std::uint32_t> owner;
    const std::wstring text = Utf16(request.text, owner);
    const bool rtl = request.direction == svg::TextDirection::RightToLeft;
    std::vector<OPENTYPE_TAG> scripts;
    const std::vector<SCRIPT_ITEM> items = Itemize(text, rtl ? 1 : 0, &scripts);
    const std::vector<std::wstring>& faces = Faces(request.font);
    // ShapeItem reports advances in units of a 2048-unit em; at size 16 an advance of 1024 becomes
    // 8.
    const double scale = request.size / EmUnits;
    std::vector<std::vector<svg::ShapedGlyph>> shaped;
    std::vector<WORD> glyphs, clusters;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    // The last entry is only the end marker, so the loop stops one short of it.
    for (std::size_t item = 0; item + 1 < items.size(); ++item) {
        const int begin = items[item].iCharPos, end = items[item + 1].iCharPos;
        if (end <= begin) continue;
        SCRIPT_ANALYSIS analysis = items[item].a;
        analysis.fRTL = rtl; // the whole run goes one way, as layout's bidi levels said
        analysis.s.uBidiLevel = rtl ? 1 : 0;
        std::uint32_t number = 0;
        bool done = false;
        // Faces are tried in order of preference and their fonts are created only when reached, so
        // text the first family covers never loads a fallback. The choice is made per item, so one
        // text can mix faces.
        for (std::size_t k = 0; k < faces.size() && !done; ++k) {
            number = FaceNumber(faces[k], request.font);
            done = ShapeItem(*faces_[number], text.c_str() + begin, end - begin, analysis, scripts[item], request, false,
                             glyphs, clusters, advances, offsets);
        }
        if (!done && !faces.empty()) {
            // No font has it all: the first font's glyphs, missing ones included.
            number = FaceNumber(faces.front(), request.font);
            SCRIPT_ANALYSIS plain = analysis;
            // With SCRIPT_UNDEFINED and no script tag Uniscribe does no script-specific shaping,
            // so an item its script engine refused can still get plain glyphs.
            plain.eScript = SCRIPT_UNDEFINED;
            done = ShapeItem(*faces_[number], text.c_str() + begin, end - begin, plain, 0, request, true, glyphs,
                             clusters, advances, offsets);
        }
        if (!done) {
            // Not even that: the missing glyph for each character, so that every cluster has one.
            glyphs.clear();
            // A refused attempt may have left data in these vectors. They are rebuilt with one
            // glyph 0 per character, and the second unit of a surrogate pair shares the glyph of
            // the first.
            clusters.clear();
            for (int u = begin; u < end; ++u)
                if (u == begin || owner[static_cast<std::size_t>(u)] != owner[static_cast<std::size_t>(u - 1)]) {
                    clusters.push_back(static_cast<WORD>(glyphs.size()));
                    glyphs.push_back(0);
                } else {
                    clusters.push_back(clusters.back());
                }
            // Glyphs are in visual order, so the first character must name the last glyph: for
            // three characters the clusters 0, 1, 2 become 2, 1, 0.
            if (rtl)
                for (WORD& c : clusters) c = static_cast<WORD>(glyphs.size() - 1 - c);
            advances.assign(glyphs.size(), 0);
            offsets.assign(glyphs.size(), {});
        }
        // Each glyph's cluster: its first character. Clusters run forwards in a left-to-right
        // item, where each one's first glyph is the one its characters name, and backwards in a
        // right-to-left one, where the characters name the cluster's last glyph.
        std::vector<std::uint32_t> glyphCluster(glyphs.size(), ~0u);
        // Running backwards lets the first character of a cluster write last and win: with
        // clusters {0, 0, 1} glyph 0 ends up with character 0, not 1.
        for (int c = end - begin - 1; c >= 0; --c)
            if (clusters[static_cast<std::size_t>(c)] < glyphs.size())
                glyphCluster[clusters[static_cast<std::size_t>(c)]] = owner[static_cast<std::size_t>(begin + c)];
        if (rtl) {
            // A glyph no character names belongs to the cluster of its right-hand neighbour. With
            // clusters {2, 2, 0} glyph 2 holds character 0 and glyph 0 character 2, and glyph 1
            // takes character 0 from glyph 2.
            for (std::size_t g = glyphs.size(); g-- > 1;)
                if (glyphCluster[g - 1] == ~0u) glyphCluster[g - 1] = glyphCluster[g];
        } else {
            for (std::size_t g = 1; g < glyphs.size(); ++g)
                if (glyphCluster[g] == ~0u) glyphCluster[g] = glyphCluster[g - 1];
        }
        std::vector<svg::ShapedGlyph>& run = shaped.emplace_back();
        for (std::size_t g = 0; g < glyphs.size(); ++g)
            run.push_back({number, glyphs[g], glyphCluster[g] == ~0u ? owner[static_cast<std::size_t>(begin)] : glyphCluster[g],
                           advances[g] * scale, offsets[g].du * scale, -offsets[g].dv * scale});
    }
    // Items come in reading order, while glyphs inside an item are already in visual order. Only
    // the order of the runs is turned round, so items A, B, C come out as C, B, A.
    if (rtl) std::reverse(shaped.begin(), shaped.end());
    for (const auto& run : shaped) out.insert(out.end(), run.begin(), run.end());
}

// Returns the glyph's outline at 1 em, or null for one without contours, such as a space. The
// pointer stays valid as the cache grows, because an unordered_map does not move its elements.
const svg::Path* UniscribeShaper::Outline(std::uint32_t font, std::uint32_t glyph) {
    if (font >= faces_.size() || glyph > 0xFFFF) return nullptr;
    // Font number in the high 32 bits, glyph in the low ones. The empty entry goes in before GDI
    // is asked, so a glyph that fails or is blank is remembered and not requested again.
    const auto [it, added] = outlines_.try_emplace(std::uint64_t{font} << 32 | glyph);
    svg::Path& outline = it->second;
    if (added) {
        const SelectedObject selected(dc_.get(), faces_[font]->font.get());
        // FIXED puts the fraction before the whole part, so {0, 1} is 1.0 and this is the identity
        // matrix.
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS metrics{};
        const UINT format = GGO_NATIVE | GGO_UNHINTED | GGO_GLYPH_INDEX;
        // With no buffer the call returns the bytes needed; the second call fills them.
        // GGO_GLYPH_INDEX makes the number a glyph index rather than a character code, and
        // unhinted outlines can be scaled to any size.
        const DWORD size = ::GetGlyphOutlineW(dc_.get(), glyph, format, &metrics, 0, nullptr, &identity);
        if (size != GDI_ERROR && size > 0 && size < (1u << 24)) {
            std::vector<std::uint8_t> buffer(size);
            if (::GetGlyphOutlineW(dc_.get(), glyph, format, &metrics, size, buffer.data(), &identity) != GDI_ERROR)
                DecodeOutline(buffer.data(), size, outline);
        }
    }
    return outline.Empty() ? nullptr : &outline;
}

// Takes the metrics of the first face in the list, even when glyphs of the same text come from
// later ones.
svg::FontMetrics UniscribeShaper::Metrics(const svg::FontRequest& font) {
    const std::vector<std::wstring>& faces = Faces(font);
    if (faces.empty() || !dc_) return {};
    return faces_[FaceNumber(faces.front(), font)]->metrics;
}

// The metrics of the font selected into the DC, from its OUTLINETEXTMETRIC; the x-height is the
// top of the letter x.
svg::FontMetrics UniscribeShaper::Measure() {
    svg::FontMetrics m;
    // The struct is followed by the font's name strings, so GDI is asked for the full size and a
    // byte buffer holds it. A font without outline metrics reports 0 and keeps the default values,
    // as do the single figures below that are zero.
    const UINT size = ::GetOutlineTextMetricsW(dc_.get(), 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICW) || size > (1u << 16)) return m;
    std::vector<std::uint8_t> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (::GetOutlineTextMetricsW(dc_.get(), size, otm) == 0) return m;
    const double em = EmUnits; // the font was made at that em size
    // The Windows ascent and descent, which fonts set as their horizontal header's (the typographic
    // ones in otmAscent are often smaller).
    if (otm->otmTextMetrics.tmAscent > 0) m.ascent = -otm->otmTextMetrics.tmAscent / em;
    if (otm->otmTextMetrics.tmDescent > 0) m.descent = otm->otmTextMetrics.tmDescent / em;
    // GDI gives the top edge with y upwards, and half the thickness moves it to the centre:
    // position -200 and size 100 give (200 + 50) / 2048, about 0.122 em below the baseline.
    if (otm->otmsUnderscoreSize > 0) {
        m.underlineThickness = otm->otmsUnderscoreSize / em;
        // The font's own figure, the top of the line (FreeType gives its centre).
        m.underlinePosition = -otm->otmsUnderscorePosition / em + m.underlineThickness / 2;
    }
    if (otm->otmsStrikeoutSize > 0) {
        m.strikeoutThickness = otm->otmsStrikeoutSize / em;
        m.strikeoutPosition = -otm->otmsStrikeoutPosition / em + m.strikeoutThickness / 2;
    }
    // GDI gives both offsets as positive distances, the subscript's downwards and the
    // superscript's upwards, so only the latter changes sign.
    if (otm->otmptSubscriptOffset.y != 0) m.subscriptOffset = otm->otmptSubscriptOffset.y / em;
    if (otm->otmptSuperscriptOffset.y != 0) m.superscriptOffset = -otm->otmptSuperscriptOffset.y / em;
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS x{};
    if (::GetGlyphOutlineW(dc_.get(), L'x', GGO_METRICS | GGO_UNHINTED, &x, 0, nullptr, &identity) != GDI_ERROR &&
        x.gmptGlyphOrigin.y > 0)
        m.xHeight = x.gmptGlyphOrigin.y / em;
    return m;
}

void UniscribeShaper::BidiLevels(std::u32string_view text, svg::TextDirection base, std::vector<std::uint8_t>& levels) {
    const int paragraph = base == svg::TextDirection::RightToLeft ? 1 : 0;
    // Every character starts at the paragraph level, which is therefore the answer for overlong
    // text and when itemizing fails. Both units of a surrogate pair later write to the same entry
    // through owner.
    levels.assign(text.size(), static_cast<std::uint8_t>(paragraph));
    if (text.empty() || text.size() > 100000) return;
    std::vector<std::uint32_t> owner;
    const std::wstring wide = Utf16(text, owner);
    const std::vector<SCRIPT_ITEM> items = Itemize(wide, paragraph, nullptr);
    for (std::size_t item = 0; item + 1 < items.size(); ++item)
        for (int u = items[item].iCharPos; u < items[item + 1].iCharPos && u < static_cast<int>(wide.size()); ++u)
            levels[owner[static_cast<std::size_t>(u)]] = static_cast<std::uint8_t>(items[item].a.s.uBidiLevel);
}

// The named families that are installed, the generic ones mapped, then the fonts Windows
// links in for characters a font lacks.
const std::vector<std::wstring>& UniscribeShaper::Faces(const svg::FontRequest& request) {
    // The list depends on families and stretch alone; weight and slant matter only in FaceNumber.
    // The returned reference survives later insertions, as std::map nodes stay in place.
    const std::string key = std::string(request.families) + "|" + std::to_string(request.stretch);
    auto it = families_.find(key);
    if (it != families_.end()) return it->second;
    std::vector<std::wstring> list;
    // GDI has no width axis: condensed and expanded faces are families of their own.
    const wchar_t* width = request.stretch < 100 ? L" Condensed" : request.stretch > 100 ? L" Expanded" : nullptr;
    for (const std::wstring& name : FamilyNames(request.families)) {
        if (const wchar_t* generic = GenericFace(name)) {
            list.emplace_back(generic);
        } else if (FamilyInstalled(dc_.get(), name)) {
            // The width variant goes before the plain family, which remains as a fallback. "Arial,
            // serif" at stretch 75 gives "Arial Condensed" if installed, "Arial", "Times New
            // Roman", then the fixed fallbacks without a second "Arial".
            if (width && FamilyInstalled(dc_.get(), name + width)) list.push_back(name + width);
            list.push_back(name);
        }
    }
    for (const wchar_t* fallback : {L"Arial", L"Segoe UI", L"Microsoft Sans Serif", L"Segoe UI Symbol", L"Tahoma",
                                    L"MS Gothic", L"SimSun", L"Malgun Gothic"})
        if (std::find(list.begin(), list.end(), fallback) == list.end()) list.emplace_back(fallback);
    return families_.emplace(key, std::move(list)).first->second;
}

// Returns the index in faces_ of this family, weight and slant, creating the font on first use.
// Faces are only ever appended, so numbers stored in shaped glyphs or in the outline cache keys
// keep their meaning.
std::uint32_t UniscribeShaper::FaceNumber(const std::wstring& face, const svg::FontRequest& request) {
    const std::wstring key = face + L"|" + std::to_wstring(request.weight) + (request.italic ? L"i" : L"");
    auto it = numbers_.find(key);
    if (it != numbers_.end()) return it->second;
    LOGFONTW lf{};
    // A negative height asks for that em size; a positive one would mean the cell height and break
    // the division by EmUnits. The TrueType-only precision keeps GDI to fonts whose outlines can
    // be read.
    lf.lfHeight = -EmUnits;
    lf.lfWeight = request.weight;
    lf.lfItalic = request.italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    auto f = std::make_unique<Face>();
    f->font = UniqueFont(::CreateFontIndirectW(&lf));
    if (f->font) {
        const SelectedObject selected(dc_.get(), f->font.get());
        f->metrics = Measure();
    }
    // The face is stored even if its font could not be created, so the number stays valid and the
    // metrics are the defaults.
    faces_.push_back(std::move(f));
    const auto number = static_cast<std::uint32_t>(faces_.size() - 1);
    numbers_.emplace(key, number);
    return number;
}

} // namespace wk::qzic
