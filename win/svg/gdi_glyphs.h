#pragma once
// Glyph outlines for the SVG renderer from GDI: GetGlyphOutlineW on TrueType fonts at a large em
// size, unhinted, with the named families that are installed, the CSS generic families mapped
// as Windows browsers map them, and then the fonts Windows links in for characters a font lacks.
#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/svg/svg_render.h"
#include "win/resources/owners.h"

namespace wk::qzic {

class GdiGlyphs final : public svg::GlyphSource {
public:
    GdiGlyphs();
    bool Outline(const svg::FontRequest& request, char32_t character, svg::Glyph& glyph) override;

private:
    const std::vector<std::wstring>& Faces(std::string_view families);
    HFONT Font(const std::wstring& face, const svg::FontRequest& request);

    // Fonts first, so that they go after the DC they were selected into has been deleted.
    std::map<std::wstring, UniqueFont> fonts_;
    UniqueMemoryDC dc_;
    std::map<std::string, std::vector<std::wstring>> faces_;
};

} // namespace wk::qzic
