/*
 * Answers font questions by selecting the requested font into a memory DC and asking GDI, then
 * remembers the answers per font. Both methods build the same key, take the one mutex and look in
 * their own map before any GDI work. The lock is held throughout, so concurrent requests for one
 * font do that work once. Failures are remembered too, and later calls do not retry.
 */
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

// Exactly four units follow the face, so names of different length cannot run into the fields.
// Size is left out because the font is created at one fixed height.
std::u16string KeyOf(const emfsvg::FontRequest& font) {
    std::u16string key = font.face;
    key += static_cast<char16_t>(font.weight);
    key += static_cast<char16_t>(font.italic);
    key += static_cast<char16_t>(font.charset);
    key += static_cast<char16_t>(font.pitchAndFamily);
    return key;
}

// The font GDI selects for the request, at an em of 1000.
UniqueFont CreateFontFor(const emfsvg::FontRequest& font) {
    LOGFONTW log{};
    // Negative means em height, not cell height, so dividing by 1000 gives fractions of the em: an
    // ascent of 905 becomes 0.905.
    log.lfHeight = -1000;
    log.lfWeight = font.weight;
    log.lfItalic = font.italic;
    log.lfCharSet = font.charset;
    log.lfPitchAndFamily = font.pitchAndFamily;
    // Longer names are cut to 31 units; the zeroed record supplies the terminator.
    const std::size_t n = std::min<std::size_t>(font.face.size(), LF_FACESIZE - 1);
    std::copy_n(font.face.begin(), n, log.lfFaceName);
    return UniqueFont(::CreateFontIndirectW(&log));
}

} // namespace

std::u16string GdiFontMetrics::Characters(const emfsvg::FontRequest& font, const std::vector<std::uint16_t>& glyphs) const {
    std::u16string key = KeyOf(font);
    const std::lock_guard lock(mutex_);
    auto found = characters_.find(key);
    if (found == characters_.end()) {
        std::map<std::uint16_t, char16_t> map;
        const UniqueDc dc(::CreateCompatibleDC(nullptr));
        const UniqueFont handle = CreateFontFor(font);
        if (dc && handle) {
            const SelectedObject selected(dc.get(), handle.get());
            std::vector<wchar_t> all;
            // Control characters below 0x20 and lone surrogates are skipped, leaving 63456
            // candidates in ascending order.
            for (std::uint32_t c = 0x20; c < 0x10000; ++c)
                if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<wchar_t>(c));
            std::vector<WORD> indices(all.size());
            // 0xFFFF marks a character without a glyph. If space and U+00A0 share a glyph, emplace
            // keeps space, the lower code.
            if (::GetGlyphIndicesW(dc.get(), all.data(), static_cast<int>(all.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
                GDI_ERROR)
                for (std::size_t i = 0; i < all.size(); ++i)
                    if (indices[i] != 0xFFFF) map.emplace(indices[i], static_cast<char16_t>(all[i]));
        }
        found = characters_.emplace(std::move(key), std::move(map)).first;
    }
    std::u16string out;
    for (const std::uint16_t g : glyphs) {
        const auto c = found->second.find(g);
        // One unmapped glyph discards the whole text, so no partial string is returned.
        if (c == found->second.end()) return {};
        out += c->second;
    }
    return out;
}

emfsvg::FontMetricsResult GdiFontMetrics::Measure(const emfsvg::FontRequest& font) const {
    std::u16string key = KeyOf(font);
    const std::lock_guard lock(mutex_);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;

    // The approximation stands when GDI fails, and for whatever fields besides ascent and descent
    // the result has.
    emfsvg::FontMetricsResult result = emfsvg::ApproximateFontMetrics().Measure(font);
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    const UniqueFont handle = CreateFontFor(font);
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
