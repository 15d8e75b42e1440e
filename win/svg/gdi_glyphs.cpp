/*
 * Finds a character's outline and advance by trying a list of font faces in turn until one has the
 * glyph. Outline gets the candidate faces from Faces, a font handle for each from Font, and passes
 * the native outline data to DecodeOutline, which turns it into path commands in em units. Face
 * lists and fonts are cached for the life of the object, and one memory DC serves every query,
 * with a font selected only while it is being asked.
 */
#include "win/svg/gdi_glyphs.h"

#include <algorithm>
#include <cstring>

#include "win/resources/dc_scopes.h"

namespace wk::qzic {

namespace {

using svg::Point;

// Glyph outlines are asked for at this em size in device units, then scaled to 1 em.
constexpr int EmUnits = 2048;

// Splits a comma-separated family list and strips spaces and quotes from both ends of each item:
// "Open Sans", serif gives Open Sans and serif. Empty items are dropped.
std::vector<std::wstring> FamilyNames(std::string_view list) {
    std::vector<std::wstring> out;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '"' || item.front() == '\'')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '"' || item.back() == '\'')) item.remove_suffix(1);
        // The limit is tested in UTF-8 bytes, at most 31. UTF-16 never needs more units than UTF-8
        // needs bytes, so a name that passes also fits lfFaceName with its NUL.
        if (!item.empty() && item.size() < LF_FACESIZE) {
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
    if (_wcsicmp(name.c_str(), L"serif") == 0) return L"Times New Roman";
    if (_wcsicmp(name.c_str(), L"sans-serif") == 0) return L"Arial";
    if (_wcsicmp(name.c_str(), L"monospace") == 0) return L"Courier New";
    if (_wcsicmp(name.c_str(), L"cursive") == 0) return L"Comic Sans MS";
    if (_wcsicmp(name.c_str(), L"fantasy") == 0) return L"Impact";
    return nullptr;
}

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 stops the enumeration, since one match is enough.
    return 0;
}

bool FamilyInstalled(HDC dc, const std::wstring& face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // At most 31 units are copied into the zeroed structure, so the name stays terminated.
    wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    ::EnumFontFamiliesExW(dc, &query, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// FIXED is 16.16 fixed point: value 3 with fract 32768 gives 3.5.
double Fixed(FIXED f) { return f.value + f.fract / 65536.0; }

// A TrueType outline as GetGlyphOutlineW returns it (GGO_NATIVE): closed contours of lines and
// quadratic B-splines, y upwards, in device units.
void DecodeOutline(const std::uint8_t* data, DWORD size, svg::Path& path) {
    // Scales to 1 em and turns y downwards: a point 1024 units above the baseline becomes y =
    // -0.5.
    auto pt = [](const POINTFX& p) { return Point{Fixed(p.x) / EmUnits, -Fixed(p.y) / EmUnits}; };
    DWORD at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= size) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, data + at, sizeof header);
        // cb covers the header and all its curves. The loop condition keeps at below size, so the
        // subtraction cannot wrap.
        if (header.cb < sizeof header || header.cb > size - at) return;
        const DWORD end = at + header.cb;
        Point current = pt(header.pfxStart);
        path.MoveTo(current);
        DWORD c = at + sizeof header;
        // Each curve record starts with 4 bytes, its type and point count, followed by the points.
        while (c + 4 <= end) {
            WORD type, count;
            std::memcpy(&type, data + c, 2);
            std::memcpy(&count, data + c + 2, 2);
            const DWORD bytes = 4 + DWORD{count} * sizeof(POINTFX);
            if (count == 0 || c + bytes > end) break;
            std::vector<POINTFX> points(count);
            std::memcpy(points.data(), data + c + 4, count * sizeof(POINTFX));
            if (type == TT_PRIM_LINE) {
                for (const POINTFX& p : points) path.LineTo(current = pt(p));
            } else if (type == TT_PRIM_QSPLINE) {
                for (WORD i = 0; i + 1 < count; ++i) {
                    const Point control = pt(points[i]);
                    // All points but the last are control points, and the curve passes through the
                    // midpoint of each neighbouring pair. With points A, B, C the first piece has
                    // control A and ends halfway between A and B; the second has control B and
                    // ends at C.
                    const Point next = i + 2 < count ? (control + pt(points[i + 1])) * 0.5 : pt(points[i + 1]);
                    path.QuadTo(current, control, next);
                    current = next;
                }
            } else if (type == TT_PRIM_CSPLINE) {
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

} // namespace

GdiGlyphs::GdiGlyphs() : dc_(::CreateCompatibleDC(nullptr)) {}

bool GdiGlyphs::Outline(const svg::FontRequest& request, char32_t character, svg::Glyph& glyph) {
    if (!dc_ || character > 0xFFFF) return false; // GDI outlines take UTF-16 units
    const std::vector<std::wstring>& faces = Faces(request.families);
    for (const std::wstring& face : faces) {
        HFONT font = Font(face, request);
        if (!font) continue;
        // Restored at the end of each pass, so no cached font stays selected when the next face is
        // tried or the method returns.
        const SelectedObject selected(dc_.get(), font);
        const wchar_t ch = static_cast<wchar_t>(character);
        WORD index = 0;
        // 0xFFFF marks a character the face lacks; the next face is tried instead of drawing a
        // missing-glyph box.
        if (::GetGlyphIndicesW(dc_.get(), &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR || index == 0xFFFF)
            continue;
        // FIXED lists fract before value, so {0, 1} is 1.0.
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        // The advance comes from the metrics, which every glyph has; blanks have no outline.
        GLYPHMETRICS metrics{};
        if (::GetGlyphOutlineW(dc_.get(), ch, GGO_METRICS | GGO_UNHINTED, &metrics, 0, nullptr, &identity) == GDI_ERROR)
            continue;
        glyph = {};
        glyph.advance = static_cast<double>(metrics.gmCellIncX) / EmUnits;
        // Without a buffer the call returns the size needed. A blank gives 0 and still succeeds,
        // with its advance and an empty outline.
        const DWORD size = ::GetGlyphOutlineW(dc_.get(), ch, GGO_NATIVE | GGO_UNHINTED, &metrics, 0, nullptr, &identity);
        if (size != GDI_ERROR && size > 0 && size < (1u << 24)) {
            std::vector<std::uint8_t> buffer(size);
            if (::GetGlyphOutlineW(dc_.get(), ch, GGO_NATIVE | GGO_UNHINTED, &metrics, size, buffer.data(), &identity) != GDI_ERROR)
                DecodeOutline(buffer.data(), size, glyph.outline);
        }
        return true;
    }
    return false;
}

// The named families that are installed, the generic ones mapped, then the fonts Windows
// links in for characters a font lacks.
const std::vector<std::wstring>& GdiGlyphs::Faces(std::string_view families) {
    // The cache key is the list as written. The returned reference stays valid when more lists are
    // added, because map nodes do not move.
    const std::string key(families);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    std::vector<std::wstring> list;
    for (const std::wstring& name : FamilyNames(families)) {
        if (const wchar_t* generic = GenericFace(name)) list.emplace_back(generic);
        else if (FamilyInstalled(dc_.get(), name)) list.push_back(name);
    }
    // A fallback already listed is not repeated: sans-serif has put Arial first, so it is skipped
    // here.
    for (const wchar_t* fallback : {L"Arial", L"Segoe UI", L"Microsoft Sans Serif", L"Segoe UI Symbol", L"Tahoma",
                                    L"MS Gothic", L"SimSun", L"Malgun Gothic"})
        if (std::find(list.begin(), list.end(), fallback) == list.end()) list.emplace_back(fallback);
    return faces_.emplace(key, std::move(list)).first->second;
}

HFONT GdiGlyphs::Font(const std::wstring& face, const svg::FontRequest& request) {
    // Weight and slant are part of the key, as in Arial|700i, because each combination needs its
    // own font.
    const std::wstring key = face + L"|" + std::to_wstring(request.weight) + (request.italic ? L"i" : L"");
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    LOGFONTW lf{};
    // A negative height asks for the em height rather than the cell height, which is what makes
    // dividing by EmUnits give em units.
    lf.lfHeight = -EmUnits;
    lf.lfWeight = request.weight;
    lf.lfItalic = request.italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    UniqueFont font(::CreateFontIndirectW(&lf));
    // The handle still belongs to fonts_, so callers must not delete it. A failed creation is
    // cached as null too, and Outline then skips that face.
    return fonts_.emplace(key, std::move(font)).first->second.get();
}

} // namespace wk::qzic
