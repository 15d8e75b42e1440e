#pragma once
// Font figures from the system's font engine: the font that GDI would select for a LOGFONT,
// measured at an em of 1000 on a memory DC.
#include <map>
#include <mutex>
#include <string>

#include "formats/emfsvg/font_metrics.h"

namespace wk::qzic::svggen {

class GdiFontMetrics final : public emfsvg::FontMetrics {
public:
    emfsvg::FontMetricsResult Measure(const emfsvg::FontRequest& font) const override;

private:
    mutable std::mutex mutex_;
    mutable std::map<std::u16string, emfsvg::FontMetricsResult> cache_;
};

} // namespace wk::qzic::svggen
