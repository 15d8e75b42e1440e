#pragma once
// Font figures from the system's font engine: the font that GDI would select for a LOGFONT,
// measured at an em of 1000 on a memory DC.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "formats/emfsvg/font_metrics.h"

namespace wk::qzic::svggen {

class GdiFontMetrics final : public emfsvg::FontMetrics {
public:
    emfsvg::FontMetricsResult Measure(const emfsvg::FontRequest& font) const override;
    // From the font's own character map: every character of the Basic Multilingual Plane
    // asked for its glyph once per font, the first character of each glyph kept.
    std::u16string Characters(const emfsvg::FontRequest& font, const std::vector<std::uint16_t>& glyphs) const override;

private:
    mutable std::mutex mutex_;
    mutable std::map<std::u16string, emfsvg::FontMetricsResult> cache_;
    mutable std::map<std::u16string, std::map<std::uint16_t, char16_t>> characters_;
};

} // namespace wk::qzic::svggen
