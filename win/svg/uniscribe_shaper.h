#pragma once
// Text shaping for the SVG renderer through Uniscribe, the platform's complex-script shaper:
// ScriptItemize for the scripts and bidi levels of a run, ScriptShapeOpenType and
// ScriptPlaceOpenType for the glyphs, with kerning and ligatures as the OpenType features
// "kern", "liga" and "clig"; outlines by glyph index from GetGlyphOutlineW (TrueType fonts at a
// large em size, unhinted). Fonts: the named families that are installed, the CSS generic
// families mapped as Windows browsers map them, then the fonts Windows links in for characters
// a font lacks, tried item by item.
#include <windows.h>
#include <usp10.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/svg/svg_render.h"
#include "win/resources/owners.h"

namespace wk::qzic {

class UniscribeShaper final : public svg::TextShaper {
public:
    UniscribeShaper();
    ~UniscribeShaper() override;
    void Shape(const svg::ShapeRequest& request, std::vector<svg::ShapedGlyph>& glyphs) override;
    const svg::Path* Outline(std::uint32_t font, std::uint32_t glyph) override;
    svg::FontMetrics Metrics(const svg::FontRequest& font) override;
    void BidiLevels(std::u32string_view text, svg::TextDirection base, std::vector<std::uint8_t>& levels) override;

private:
    struct Face {
        UniqueFont font;
        SCRIPT_CACHE cache = nullptr;
        svg::FontMetrics metrics;
    };
    const std::vector<std::wstring>& Faces(const svg::FontRequest& request);
    std::uint32_t FaceNumber(const std::wstring& face, const svg::FontRequest& request);
    bool ShapeItem(Face& face, const wchar_t* text, int length, SCRIPT_ANALYSIS analysis, OPENTYPE_TAG script,
                   const svg::ShapeRequest& request, bool allowMissing, std::vector<WORD>& glyphs,
                   std::vector<WORD>& clusters, std::vector<int>& advances, std::vector<GOFFSET>& offsets);
    svg::FontMetrics Measure();

    // Faces first, so that their fonts go after the DC they were selected into has been deleted.
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::wstring, std::uint32_t> numbers_;
    std::unordered_map<std::uint64_t, svg::Path> outlines_; // by face and glyph; empty for none
    UniqueMemoryDC dc_;
    std::map<std::string, std::vector<std::wstring>> families_;
};

} // namespace wk::qzic
