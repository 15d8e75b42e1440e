#pragma once
// A stand-in shaper for layout tests and the fuzz target: each character is a box one em wide
// (glyph id = code point), with one kerning pair ("AV" closer by a quarter em), one ligature
// ("fi" as one glyph of one em) and right-to-left letters for the bidi levels (Hebrew and
// Arabic, each its own level above the paragraph's; everything else at the paragraph's).
// 'x' is a character no font has.
#include <algorithm>
#include <string>

#include "formats/svg/text_shaper.h"

namespace wk::qzic::svg::testing {

class BoxShaper final : public TextShaper {
public:
    void Shape(const ShapeRequest& r, std::vector<ShapedGlyph>& glyphs) override {
        languages.emplace_back(r.language);
        glyphs.clear();
        for (std::size_t i = 0; i < r.text.size(); ++i) {
            const char32_t c = r.text[i];
            ShapedGlyph g{0, c == 'x' ? 0u : static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(i), r.size, 0, 0};
            if (r.ligatures && c == 'f' && i + 1 < r.text.size() && r.text[i + 1] == 'i') {
                g.glyph = 0xFB01;
                ++i;
            } else if (r.kerning && c == 'A' && i + 1 < r.text.size() && r.text[i + 1] == 'V') {
                g.advance -= r.size / 4;
            }
            glyphs.push_back(g);
        }
        if (r.direction == TextDirection::RightToLeft) std::reverse(glyphs.begin(), glyphs.end());
    }
    const Path* Outline(std::uint32_t, std::uint32_t glyph) override { return glyph == ' ' ? nullptr : &box_; }
    FontMetrics Metrics(const FontRequest&) override { return {}; }
    void BidiLevels(std::u32string_view text, TextDirection base, std::vector<std::uint8_t>& levels) override {
        const std::uint8_t b = base == TextDirection::RightToLeft ? 1 : 0;
        levels.assign(text.size(), b);
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((text[i] >= 0x5D0 && text[i] <= 0x5EA) || (text[i] >= 0x600 && text[i] <= 0x6FF))
                levels[i] = b % 2 ? b : b + 1;
    }

    std::vector<std::string> languages; // of each request, in order

private:
    const Path box_ = [] {
        Path p;
        p.MoveTo({0, -1});
        p.LineTo({1, -1});
        p.LineTo({1, 0});
        p.LineTo({0, 0});
        p.Close();
        return p;
    }();
};

} // namespace wk::qzic::svg::testing
