#pragma once
// What the converter needs to know about a font that only the system's font engine can say: how
// far the ascent and descent reach, as fractions of the em height. GDI places text by the top,
// the baseline or the bottom of its cell, and turns a positive LOGFONT height (the cell height)
// into an em size; both need these figures. The Windows side measures the real font; natively a
// table of the common families stands in.
#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::emfsvg {

struct FontRequest {
    std::u16string face;         // LOGFONT face name
    std::int32_t weight = 400;
    bool italic = false;
    std::uint8_t charset = 0;
    std::uint8_t pitchAndFamily = 0;
};

struct FontMetricsResult {
    double ascent = 0.905; // above the baseline, em = 1
    double descent = 0.212; // below the baseline
};

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual FontMetricsResult Measure(const FontRequest& font) const = 0;
    // The characters that the font draws with these glyph indices (ETO_GLYPH_INDEX text), one
    // per glyph; empty where the font is not at hand to say.
    virtual std::u16string Characters(const FontRequest& font, const std::vector<std::uint16_t>& glyphs) const {
        (void)font, (void)glyphs;
        return {};
    }
};

// Figures of the metric-compatible free families (Liberation Sans, Serif, Mono), by family kind.
class ApproximateFontMetrics final : public FontMetrics {
public:
    FontMetricsResult Measure(const FontRequest& font) const override;
};

// The generic family that CSS should fall back to: "serif", "monospace" or "sans-serif".
const char* GenericFamily(const FontRequest& font);
// The value of a font-family attribute: the face, the free family with the same metrics where
// there is one (systems without the Windows core fonts have those), and the generic family.
std::string FontFamilyList(const FontRequest& font);

} // namespace wk::qzic::emfsvg
