/*
 * Finds a glyph for one character and returns its outline and advance in units of the em. A
 * request's family list is turned into an ordered list of font files by fontconfig, cached per
 * request; the files are then tried in turn until one has the character, and FreeType opens each
 * file only when it is reached. Opened faces are shared between requests through a second cache,
 * which owns them. The outline callbacks turn FreeType's contours into path commands.
 */
#include "tools/svg-native/native_services.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <strings.h>

#include <map>
#include <string>
#include <vector>

namespace wk::qzic::svg::native {

namespace {

// A candidate font file. The charset is a counted reference that State releases; the FT_Face is
// borrowed from State::opened and stays null until the font is first needed.
struct Face {
    FT_Face face = nullptr;
    FcCharSet* charset = nullptr;
    std::string file;
    int index = 0;
};

// State passed through FreeType's callbacks. The current point is kept because QuadTo wants the
// start of its curve passed in.
struct Decomposer {
    Path* path;
    double scale;
    Point last;
    // Font coordinates grow upwards and the path's downwards, so y changes sign. With 2048 units
    // per em, (1024, 512) becomes (0.5, -0.25).
    Point P(const FT_Vector* v) const { return {v->x * scale, -v->y * scale}; }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    // FreeType does not report the end of a contour, so the next start closes the one before;
    // Outline closes the last. Returning 0 from these callbacks lets the decomposition go on.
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
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Point p = d->P(to);
    d->path->QuadTo(d->last, d->P(c), p);
    d->last = p;
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->last = d->P(to);
    d->path->CubicTo(d->P(c1), d->P(c2), d->last);
    return 0;
}

// Splits a CSS font-family list at its commas, strips blanks and quotes at both ends and drops
// empty items: 'Open Sans', , Arial gives Open Sans and Arial.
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

} // namespace

struct FontconfigGlyphs::State {
    FT_Library library = nullptr;
    std::map<std::string, std::vector<Face>> fonts; // by request
    std::map<std::pair<std::string, int>, FT_Face> opened;

    ~State() {
        for (auto& [key, faces] : fonts)
            for (Face& f : faces)
                if (f.charset) FcCharSetDestroy(f.charset);
        // Each face is closed once through this map, although several Face entries may point to
        // it, and before the library, which would otherwise close them itself.
        for (auto& [key, face] : opened) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // The fonts to try for a request, in order: each named family that is installed under that
    // name (CSS matching: no aliases), the generic families through fontconfig's choice, and
    // then fontconfig's fallback list for the last of them, for characters the others lack.
    std::vector<Face>& Fonts(const FontRequest& request) {
        // Weight and slant are part of the key because they change fontconfig's choice: Arial at
        // 700 italic is "Arial|700i". References into a std::map stay valid as it grows, so the
        // returned list can be kept while others are added.
        const std::string key = std::string(request.families) + "|" + std::to_string(request.weight) + (request.italic ? "i" : "");
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        std::vector<Face>& list = fonts[key];
        std::vector<std::string> families = Families(request.families);
        static const char* const generic[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy"};
        auto isGeneric = [&](const std::string& f) {
            for (const char* g : generic)
                if (strcasecmp(f.c_str(), g) == 0) return true;
            return false;
        };
        // Ensures that the list ends in a generic family, since only the last entry brings in the
        // long fallback list.
        if (families.empty() || !isGeneric(families.back())) families.push_back("sans-serif");
        for (std::size_t k = 0; k < families.size(); ++k) {
            const bool last = k + 1 == families.size();
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(families[k].c_str()));
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
            FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
            if (set) {
                // The limit of 32 counts the whole list, with the faces of earlier families
                // included.
                for (int i = 0; i < set->nfont && list.size() < 32; ++i) {
                    FcChar8* file = nullptr;
                    FcChar8* family = nullptr;
                    int index = 0;
                    FcCharSet* charset = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
                    FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
                    // Fontconfig always offers some substitute, so the best match is compared by
                    // name; a different name means that the family is skipped.
                    if (!isGeneric(families[k]) &&
                        (!family || strcasecmp(reinterpret_cast<const char*>(family), families[k].c_str()) != 0))
                        break; // not installed under this name
                    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset);
                    Face f;
                    f.file = reinterpret_cast<const char*>(file);
                    f.index = index;
                    // The set owns its strings and charsets and is destroyed below, so the path is
                    // copied and the charset gets a reference of its own.
                    f.charset = charset ? FcCharSetCopy(charset) : nullptr;
                    list.push_back(std::move(f));
                    if (!last) break; // the best face of the family; fallbacks come from the last
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pattern);
        }
        return list;
    }

    FT_Face Open(Face& f) {
        if (f.face) return f.face;
        const auto key = std::make_pair(f.file, f.index);
        auto it = opened.find(key);
        // Another request may already have opened the same file and index. A failed open is not
        // remembered and is tried again next time.
        if (it != opened.end()) return f.face = it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library, f.file.c_str(), f.index, &face) != 0) return nullptr;
        opened.emplace(key, face);
        return f.face = face;
    }
};

FontconfigGlyphs::FontconfigGlyphs() : state_(std::make_unique<State>()) {
    FcInit();
    FT_Init_FreeType(&state_->library);
}

FontconfigGlyphs::~FontconfigGlyphs() = default;

bool FontconfigGlyphs::Outline(const FontRequest& font, char32_t character, Glyph& glyph) {
    if (!state_->library) return false;
    std::vector<Face>& faces = state_->Fonts(font);
    for (Face& f : faces) {
        // The charset rules out most fonts without opening them. A space is let through
        // regardless, and so is a font without a charset.
        if (f.charset && !FcCharSetHasChar(f.charset, character) && character != ' ') continue;
        FT_Face face = state_->Open(f);
        if (!face) continue;
        const FT_UInt index = FT_Get_Char_Index(face, character);
        // Index 0 is the font's missing-glyph box, so the search goes on to the next font.
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        // FT_LOAD_NO_SCALE leaves outline and advance in font units, so one factor converts both:
        // an advance of 1024 at 2048 units per em is 0.5.
        const double scale = 1.0 / face->units_per_EM;
        glyph = {};
        glyph.advance = face->glyph->advance.x * scale;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Decomposer d{&glyph.outline, scale, {}};
            FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
            // A space has no contours and so nothing to close; it still succeeds with its advance.
            if (!glyph.outline.Empty()) glyph.outline.Close();
        }
        return true;
    }
    return false;
}

} // namespace wk::qzic::svg::native
