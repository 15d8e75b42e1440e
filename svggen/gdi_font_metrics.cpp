#include "svggen/gdi_font_metrics.h"

#include "win/resources/dc_scopes.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace wk::qzic::svggen {

namespace {

struct DcDeleter {
    void operator()(HDC dc) const noexcept { ::DeleteDC(dc); }
};
struct FontDeleter {
    void operator()(HFONT font) const noexcept { ::DeleteObject(font); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

} // namespace

emfsvg::FontMetricsResult GdiFontMetrics::Measure(const emfsvg::FontRequest& font) const {
    std::u16string key = font.face;
    key += static_cast<char16_t>(font.weight);
    key += static_cast<char16_t>(font.italic);
    key += static_cast<char16_t>(font.charset);
    key += static_cast<char16_t>(font.pitchAndFamily);
    const std::lock_guard lock(mutex_);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;

    emfsvg::FontMetricsResult result = emfsvg::ApproximateFontMetrics().Measure(font);
    LOGFONTW log{};
    log.lfHeight = -1000;
    log.lfWeight = font.weight;
    log.lfItalic = font.italic;
    log.lfCharSet = font.charset;
    log.lfPitchAndFamily = font.pitchAndFamily;
    const std::size_t n = std::min<std::size_t>(font.face.size(), LF_FACESIZE - 1);
    std::copy_n(font.face.begin(), n, log.lfFaceName);
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    const UniqueFont handle(::CreateFontIndirectW(&log));
    if (dc && handle) {
        const SelectedObject selected(dc.get(), handle.get());
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc.get(), &metrics) && metrics.tmAscent > 0) {
            result.ascent = metrics.tmAscent / 1000.0;
            result.descent = metrics.tmDescent / 1000.0;
        }
    }
    cache_.emplace(std::move(key), result);
    return result;
}

} // namespace wk::qzic::svggen
