// The three functions of qzsvggen.dll. The host passes the EMF as a global-memory block without
// a length: the block's own size bounds every read, and the converter trusts the EMF header's
// byte count only inside it.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "formats/emfsvg/emf_to_svg.h"
#include "formats/emfsvg/svg_text.h"
#include "svggen/gdi_font_metrics.h"
#include "svggen/gdi_wmf_to_emf.h"

namespace {

using wk::qzic::emfsvg::ConvertEmfToSvg;

struct Generator {
    std::u16string text;
};

const wk::qzic::svggen::GdiFontMetrics& Fonts() {
    static const wk::qzic::svggen::GdiFontMetrics fonts;
    return fonts;
}

// Holds the block locked for the conversion.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) noexcept
        : block_(block), size_(block ? ::GlobalSize(block) : 0), data_(size_ ? ::GlobalLock(block) : nullptr) {}
    ~LockedBlock() {
        if (data_) ::GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    wk::qzic::ByteSpan bytes() const noexcept {
        return data_ ? wk::qzic::ByteSpan(static_cast<const std::uint8_t*>(data_), size_) : wk::qzic::ByteSpan();
    }

private:
    HGLOBAL block_;
    SIZE_T size_;
    void* data_;
};

} // namespace

extern "C" void* SVG_CreateFromEMF(HGLOBAL emf, std::uint32_t instance) noexcept {
    try {
        const LockedBlock block(emf);
        wk::qzic::emfsvg::ConvertOptions options;
        options.idPrefix = "qz" + std::to_string(instance);
        options.fonts = &Fonts();
        options.wmfToEmf = wk::qzic::svggen::PlaceableWmfToEmf;
        const auto result = ConvertEmfToSvg(block.bytes(), options);
        return new Generator{wk::qzic::emfsvg::Utf8ToUtf16(result.svg)};
    } catch (...) {
        return nullptr; // SVG_Close reports no text for it
    }
}

extern "C" std::int32_t SVG_Close(void* handle, wchar_t* buffer, std::int32_t capacity) noexcept {
    if (!handle) return 0;
    const std::u16string& text = static_cast<const Generator*>(handle)->text;
    const std::int32_t units = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    if (!buffer) return units;
    const std::int32_t copied = std::max(0, std::min(units, capacity));
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied) * sizeof(char16_t));
    return copied;
}

extern "C" void SVG_Delete(void* handle) noexcept { delete static_cast<Generator*>(handle); }
