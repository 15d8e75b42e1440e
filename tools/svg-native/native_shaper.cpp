/*
 * Shapes runs of text into positioned glyphs and supplies the outlines, metrics and bidi levels
 * that go with them. A font request becomes a list of candidate fonts, from which each character
 * gets a face; stretches of one face and one script then go through HarfBuzz. The glyphs carry a
 * face number that Outline takes back, so the numbers must stay valid for the shaper's whole life.
 * Lists, faces and outlines are cached in State, and a single HarfBuzz buffer is reused without
 * locking, so calls on one shaper must not overlap.
 */
#include "tools/svg-native/native_services.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <strings.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace wk::qzic::svg::native {

namespace {

// What the FreeType callbacks below share while one glyph is decomposed: the path being built, the
// factor from font units to ems, and the current point, which FreeType does not pass along but
// QuadTo needs.
struct Decomposer {
    Path* path;
    double scale;
    Point last;
    // Font y runs upwards and path y downwards, hence the sign. With 2048 units to the em, (1024,
    // 1536) becomes (0.5, -0.75).
    Point P(const FT_Vector* v) const { return {v->x * scale, -v->y * scale}; }
};

// FreeType does not announce the end of a contour, so a new one closes the one before it; Outline
// closes the last. Returning 0 lets the decomposition go on, as in the other callbacks.
int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    if (!d->path->Empty()) d->path->Close();
    d->last = d->P(to);
    d->path->MoveTo(d->last);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path->LineTo(d->last);
    return 0;
}
// The curve's start is still in d->last when QuadTo is called, so d->last may change only
// afterwards.
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Point p = d->P(to);
    d->path->QuadTo(d->last, d->P(c), p);
    d->last = p;
    return 0;
}
// CubicTo takes no start point, so d->last can be moved on first.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path->CubicTo(d->P(c1), d->P(c2), d->last);
    return 0;
}

// Splits a CSS family list at its commas and strips spaces and quotes from both ends of each name;
// empty items are dropped. The list "My Font", , serif gives My Font and serif.
std::vector<std::string> Families(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '"' || item.front() == '\'')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '"' || item.back() == '\'')) item.remove_suffix(1);
        if (!item.empty()) out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// Characters that take the font and script of the character before them: marks, joiners and
// variation selectors belong to their base.
bool Clings(char32_t c) {
    const hb_unicode_general_category_t cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    // The two joiners, 200C and 200D, are format characters rather than marks, so the category
    // test alone would miss them.
    return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || c == 0x200C || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// A script for each character; Common and Inherited take their neighbours' (the one before,
// else the first real one after), so that spaces and punctuation stay inside a run.
std::vector<hb_script_t> Scripts(std::u32string_view text) {
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(text.size());
    // INVALID marks "no real script seen yet", so after the first pass only characters at the
    // start of the text can still have it.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (std::size_t i = 0; i < text.size(); ++i) {
        hb_script_t s = hb_unicode_script(ufuncs, text[i]);
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) s = last;
        scripts[i] = last = s;
    }
    // The backward pass fills that start from the first real script: in "(a" the bracket becomes
    // Latin. Text with no real script at all, such as "12", ends up as Common throughout, so
    // INVALID never reaches HarfBuzz.
    hb_script_t next = HB_SCRIPT_COMMON;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_INVALID) scripts[i] = next;
        else next = scripts[i];
    }
    return scripts;
}

} // namespace

// The library handles and caches behind the shaper. Nothing is evicted before the destructor runs,
// which is what lets Shape and Outline hand out face numbers and path pointers.
struct HarfBuzzShaper::State {
    struct Candidate {
        std::string file;
        int index = 0;
        // Holds a counted reference that ~State releases once for each list entry. Copying a
        // Candidate does not add one, so a copy must not release it.
        FcCharSet* charset = nullptr;
    };
    // Both handles are owned: hb keeps its own reference to ft, and ft also has the one from
    // FT_New_Face, so each is released separately.
    struct Face {
        FT_Face ft = nullptr;
        hb_font_t* hb = nullptr;
        FontMetrics metrics;
    };

    FT_Library library = nullptr;
    // Map entries do not move when others are added, so the list reference that Candidates returns
    // stays good across later requests.
    std::map<std::string, std::vector<Candidate>> candidates; // by request
    std::map<std::pair<std::string, int>, std::uint32_t> numbers;
    // A face's number is its index here, so entries may be appended but never removed or
    // reordered.
    std::vector<Face> faces;
    std::unordered_map<std::uint64_t, Path> outlines; // by face and glyph; empty for none
    hb_buffer_t* buffer = hb_buffer_create();

    // Fonts and faces go before the FreeType library, because FT_Done_FreeType destroys the faces
    // still open and their handles would then dangle.
    ~State() {
        for (auto& [key, list] : candidates)
            for (Candidate& c : list)
                if (c.charset) FcCharSetDestroy(c.charset);
        for (Face& f : faces) {
            hb_font_destroy(f.hb);
            FT_Done_Face(f.ft);
        }
        hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }

    // The fonts to try for a request, in order: each named family that is installed under that
    // name (CSS matching: no aliases), the generic families through fontconfig's choice, and
    // then fontconfig's fallback list for the last of them, for characters the others lack.
    std::vector<Candidate>& Candidates(const FontRequest& request) {
        // The key holds each request field that the pattern below uses. A further field has to be
        // added here too, or different requests would share one list.
        const std::string key = std::string(request.families) + "|" + std::to_string(request.weight) +
                                (request.italic ? "i" : "") + "|" + std::to_string(request.stretch);
        auto it = candidates.find(key);
        if (it != candidates.end()) return it->second;
        std::vector<Candidate>& list = candidates[key];
        std::vector<std::string> families = Families(request.families);
        static const char* const generic[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy"};
        auto isGeneric = [&](const std::string& f) {
            for (const char* g : generic)
                if (strcasecmp(f.c_str(), g) == 0) return true;
            return false;
        };
        // Makes sure the last family is a generic one, since only the last supplies fallbacks and
        // a generic name skips the installed-name test. "A, B" becomes A, B, sans-serif, while "A,
        // serif" stays as it is.
        if (families.empty() || !isGeneric(families.back())) families.push_back("sans-serif");
        for (std::size_t k = 0; k < families.size(); ++k) {
            const bool last = k + 1 == families.size();
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(families[k].c_str()));
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
            FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcPatternAddInteger(pattern, FC_WIDTH, request.stretch); // fontconfig's widths are percentages too
            // Both substitutions have to run before the sort: they apply the user's configuration
            // and fill in the properties left open.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            // Sorted best match first; FcTrue drops fonts that add no characters to those before
            // them.
            FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
            if (set) {
                // The limit of 32 counts the whole list, with the named families' faces included.
                for (int i = 0; i < set->nfont && list.size() < 32; ++i) {
                    FcChar8* file = nullptr;
                    FcChar8* family = nullptr;
                    int index = 0;
                    FcCharSet* charset = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
                    FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
                    // fontconfig returns its nearest font even for an unknown name. If the best
                    // match has another family name, the requested one is taken as not installed
                    // and adds nothing.
                    if (!isGeneric(families[k]) &&
                        (!family || strcasecmp(reinterpret_cast<const char*>(family), families[k].c_str()) != 0))
                        break; // not installed under this name
                    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset);
                    Candidate c;
                    // The file string belongs to the font set and the charset is counted, so one
                    // is copied and the other gets a reference before the set is destroyed.
                    c.file = reinterpret_cast<const char*>(file);
                    c.index = index;
                    c.charset = charset ? FcCharSetCopy(charset) : nullptr;
                    list.push_back(std::move(c));
                    if (!last) break; // the best face of the family; fallbacks come from the last
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pattern);
        }
        return list;
    }

    // The face's number, opening it the first time; -1 when it does not open.
    std::int64_t Open(const Candidate& c) {
        // Keyed by file and index within it, so that a face reached through several requests is
        // opened once and keeps one number.
        const auto key = std::make_pair(c.file, c.index);
        auto it = numbers.find(key);
        if (it != numbers.end()) return it->second;
        FT_Face ft = nullptr;
        // A face without an em size is refused, because metrics, advances and outlines are all
        // divided by it.
        if (!library || FT_New_Face(library, c.file.c_str(), c.index, &ft) != 0 || ft->units_per_EM == 0) {
            if (ft) FT_Done_Face(ft);
            numbers.emplace(key, ~0u);
            return -1;
        }
        Face face;
        face.ft = ft;
        // HarfBuzz's own OpenType functions at the face's design units: unhinted, exact.
        hb_face_t* hbFace = hb_ft_face_create_referenced(ft);
        // The font keeps its own reference to the face, so the local one can go. Its scale is left
        // at the default, the design units, which is why Shape divides by units_per_EM.
        face.hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        face.metrics = Measure(ft);
        faces.push_back(face);
        const auto number = static_cast<std::uint32_t>(faces.size() - 1);
        numbers.emplace(key, number);
        return number;
    }

    // Values are fractions of the em with y downwards, so what lies above the baseline is
    // negative. With an em of 2000, an ascender of 1900 gives -0.95 and a descender of -500 gives
    // 0.25. What the font does not supply keeps the default in FontMetrics.
    static FontMetrics Measure(FT_Face ft) {
        FontMetrics m;
        const double em = ft->units_per_EM;
        if (ft->ascender > 0) m.ascent = -ft->ascender / em;
        if (ft->descender < 0) m.descent = -ft->descender / em;
        if (ft->underline_thickness > 0) {
            m.underlineThickness = ft->underline_thickness / em;
            m.underlinePosition = -ft->underline_position / em; // FreeType gives the stroke's centre
        }
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
            // The table has sxHeight only from version 2 on; for older or empty entries the letter
            // x is measured, unscaled and so in font units.
            if (os2->version >= 2 && os2->sxHeight > 0) m.xHeight = os2->sxHeight / em;
            else if (FT_Load_Char(ft, 'x', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 && ft->glyph->metrics.horiBearingY > 0)
                m.xHeight = ft->glyph->metrics.horiBearingY / em; // the top of the letter x, as GDI has it
            if (os2->yStrikeoutSize > 0) {
                m.strikeoutThickness = os2->yStrikeoutSize / em;
                // Half the thickness is added to get from the top edge to the centre: position 600
                // and size 100 in an em of 2000 give -0.3 + 0.025 = -0.275.
                m.strikeoutPosition = -os2->yStrikeoutPosition / em + m.strikeoutThickness / 2; // the top given
            }
            // The table counts subscript offsets downwards and superscript offsets upwards, so
            // only the latter change sign.
            if (os2->ySubscriptYOffset != 0) m.subscriptOffset = os2->ySubscriptYOffset / em;
            if (os2->ySuperscriptYOffset != 0) m.superscriptOffset = -os2->ySuperscriptYOffset / em;
        }
        return m;
    }

    // The first candidate that has the character, else the first that opens.
    std::int64_t FaceFor(std::vector<Candidate>& list, char32_t c) {
        // The charset rules out most fonts without opening them, and the glyph lookup then
        // confirms the character. `first` remembers the earliest opened face that turned out to
        // lack it; if no charset listed the character, the last loop takes a face regardless, so
        // that a missing-glyph shape can be drawn.
        std::int64_t first = -1;
        for (Candidate& cand : list) {
            if (cand.charset && !FcCharSetHasChar(cand.charset, c)) continue;
            const std::int64_t n = Open(cand);
            if (n < 0) continue;
            if (FT_Get_Char_Index(faces[n].ft, c) != 0) return n;
            if (first < 0) first = n;
        }
        if (first < 0)
            for (Candidate& cand : list)
                if ((first = Open(cand)) >= 0) break;
        return first;
    }
};

HarfBuzzShaper::HarfBuzzShaper() : state_(std::make_unique<State>()) {
    FcInit();
    // If this fails, library stays null, which Open tests before using it.
    FT_Init_FreeType(&state_->library);
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
HarfBuzzShaper::~HarfBuzzShaper() = default;

void HarfBuzzShaper::Shape(const ShapeRequest& request, std::vector<ShapedGlyph>& glyphs) {
    glyphs.clear();
    const std::u32string_view text = request.text;
    if (text.empty()) return;
    std::vector<State::Candidate>& list = state_->Candidates(request.font);
    // Each character's face: the first that has it; marks and joiners stay with their base.
    std::vector<std::int64_t> face(text.size(), -1);
    for (std::size_t i = 0; i < text.size(); ++i)
        face[i] = i > 0 && Clings(text[i]) ? face[i - 1] : state_->FaceFor(list, text[i]);
    const std::vector<hb_script_t> scripts = Scripts(text);
    const bool rtl = request.direction == TextDirection::RightToLeft;
    hb_feature_t features[4];
    unsigned featureCount = 0;
    // A value of 0 turns a feature off, and the range 0 to ~0u covers the whole buffer. HarfBuzz
    // applies these features by default, so only the off case is passed.
    if (!request.kerning) features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
    if (!request.ligatures) {
        features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u};
        features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u};
    }
    const std::string language(request.language);
    // Segments of one face and one script, shaped with the whole run as context; a right-to-left
    // run's segments are laid out from its end.
    std::vector<std::vector<ShapedGlyph>> segments;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start + 1;
        while (end < text.size() && face[end] == face[start] && scripts[end] == scripts[start]) ++end;
        std::vector<ShapedGlyph>& out = segments.emplace_back();
        if (face[start] < 0) {
            // Without a face each character still gets an entry with its own index and no advance,
            // so the text stays mapped.
            for (std::size_t i = start; i < end; ++i) out.push_back({0, 0, static_cast<std::uint32_t>(i), 0, 0, 0});
            // HarfBuzz delivers right-to-left glyphs in visual order, last character first; the
            // placeholders are turned round to match.
            if (rtl) std::reverse(out.begin(), out.end());
            start = end;
            continue;
        }
        // The reference holds because no face is opened within this loop; a push_back on faces
        // could move the entries.
        const State::Face& f = state_->faces[static_cast<std::size_t>(face[start])];
        hb_buffer_t* buffer = state_->buffer;
        hb_buffer_reset(buffer);
        // The whole text goes in with the segment marked by offset and length, so letters can join
        // across a segment border. Clusters thus count from the start of the text, not of the
        // segment.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                            static_cast<unsigned>(start), static_cast<int>(end - start));
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, scripts[start]);
        hb_buffer_set_language(buffer, language.empty() ? hb_language_get_default()
                                                        : hb_language_from_string(language.c_str(), -1));
        // At this level a mark keeps its own cluster value instead of being merged into its
        // base's.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_shape(f.hb, buffer, features, featureCount);
        unsigned n = 0;
        // After shaping, codepoint holds a glyph index of this face rather than a character.
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        // From design units to the requested size: at size 16 with 2048 units to the em, an
        // advance of 1024 becomes 8.
        const double scale = request.size / f.ft->units_per_EM;
        for (unsigned i = 0; i < n; ++i)
            out.push_back({static_cast<std::uint32_t>(face[start]), info[i].codepoint, info[i].cluster,
                           pos[i].x_advance * scale, pos[i].x_offset * scale, -pos[i].y_offset * scale});
        start = end;
    }
    // Each segment is already in visual order inside, so only the order of the segments is
    // reversed.
    if (rtl) std::reverse(segments.begin(), segments.end());
    for (const auto& s : segments) glyphs.insert(glyphs.end(), s.begin(), s.end());
}

// Gives the glyph's path for a font size of 1, or null for an unknown face number or a glyph with
// nothing to draw, such as a space.
const Path* HarfBuzzShaper::Outline(std::uint32_t font, std::uint32_t glyph) {
    if (font >= state_->faces.size()) return nullptr;
    // The entry is made before loading, so a glyph without an outline is also tried only once. Map
    // nodes do not move, so pointers returned earlier stay valid as the cache grows.
    const auto [it, added] = state_->outlines.try_emplace(std::uint64_t{font} << 32 | glyph);
    Path& outline = it->second;
    if (added) {
        FT_Face face = state_->faces[font].ft;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Decomposer d{&outline, 1.0 / face->units_per_EM, {}};
            // The two zeros are FreeType's shift and delta, which leave the coordinates unchanged.
            FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
            if (!outline.Empty()) outline.Close();
        }
    }
    return outline.Empty() ? nullptr : &outline;
}

// Uses the same candidate list as Shape, but takes the metrics by list order alone, whatever
// characters the text holds.
FontMetrics HarfBuzzShaper::Metrics(const FontRequest& font) {
    for (const State::Candidate& c : state_->Candidates(font))
        if (const std::int64_t n = state_->Open(c); n >= 0) return state_->faces[static_cast<std::size_t>(n)].metrics;
    return {};
}

void HarfBuzzShaper::BidiLevels(std::u32string_view text, TextDirection base, std::vector<std::uint8_t>& levels) {
    // Preset to the base direction, so that the early returns below still leave a level for each
    // character: 1 for right-to-left, 0 for left-to-right.
    levels.assign(text.size(), base == TextDirection::RightToLeft ? 1 : 0);
    if (text.empty() || text.size() > (1u << 24)) return;
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    const auto len = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> resolved(text.size());
    fribidi_get_bidi_types(chars, len, types.data());
    // Needs the bidi types from the call above, so the order of the two matters.
    fribidi_get_bracket_types(chars, len, types.data(), brackets.data());
    FriBidiParType direction = base == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // A result of 0 means failure and keeps the preset levels. Otherwise odd levels are
    // right-to-left: a Hebrew word inside left-to-right Latin text gets 1 and the Latin around it
    // 0.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction, resolved.data()) == 0) return;
    for (std::size_t i = 0; i < text.size(); ++i) levels[i] = static_cast<std::uint8_t>(resolved[i]);
}

} // namespace wk::qzic::svg::native
