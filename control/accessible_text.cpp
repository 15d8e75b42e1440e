#include "control/accessible_text.h"

#include "base/mul_div.h"
#include "control/image_control.h"
#include "image/pages.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace wk::qzic {

namespace {

constexpr std::int32_t ScreenDpi = 96;

// The short names that people and file dialogs use, by format number.
constexpr const wchar_t* kindNames[] = {nullptr, L"BMP", L"TIFF", L"WMF", L"PNG", L"JPEG", L"GIF", L"EMF", L"SVG"};
static_assert(std::size(kindNames) == BuiltInFormatCount + 1);

std::int32_t Extent(std::int32_t lo, std::int32_t hi) noexcept {
    const long long d = std::llabs(static_cast<long long>(hi) - lo);
    return d > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(d);
}

// "TIFF image"; a format known only through an installed codec is named by its first extension.
std::wstring KindOf(const ImageContent& image) {
    std::wstring kind;
    if (IsBuiltInFormat(image.imageKey().format)) {
        kind = kindNames[image.imageKey().format];
    } else if (!image.currentCodec().extensions.empty()) {
        for (wchar_t c : std::wstring_view(image.currentCodec().extensions.front()).substr(1))
            kind += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    return kind.empty() ? L"Image" : kind + L" image";
}

} // namespace

DescriptionFacts FactsOf(const ImageContent& image) noexcept {
    if (!HoldsImage(image)) return {};
    DescriptionFacts facts{image.imageKey()};
    facts.page = image.raster().page;
    facts.pages = PageCount(image);
    if (!image.raster().encoded.empty() && !image.HasVectorData()) {
        facts.width = image.raster().width;
        facts.height = image.raster().height;
    } else {
        const MetafileRect& b = image.vector().bounds;
        const std::int32_t units = image.vector().unitsPerInch != 0 ? image.vector().unitsPerInch : ScreenDpi;
        facts.width = raster::MulDiv(Extent(b.left, b.right), ScreenDpi, units);
        facts.height = raster::MulDiv(Extent(b.top, b.bottom), ScreenDpi, units);
    }
    return facts;
}

std::wstring AccessibleName(const ImageControl& control) {
    // Read through the default procedure: asking the window itself would come back here.
    const LRESULT length = ::DefWindowProcW(control.window, WM_GETTEXTLENGTH, 0, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const LRESULT copied = ::DefWindowProcW(control.window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(copied > 0 && copied < length + 1 ? copied : 0));
        if (!text.empty()) return text;
    }
    const std::wstring& path = control.image.fileName();
    const std::size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring AccessibleDescription(const ImageContent& image) {
    if (!HoldsImage(image)) return {};
    const DescriptionFacts facts = FactsOf(image);
    // One part per fact, so that a further fact (the page shown, where there are several) is one
    // more part and one more member of DescriptionFacts, which the change events follow.
    std::vector<std::wstring> parts{
        KindOf(image),
        std::to_wstring(facts.width) + L" \u00D7 " + std::to_wstring(facts.height) + L" pixels",
    };
    if (facts.pages > 1)
        parts.push_back(L"page " + std::to_wstring(facts.page + 1) + L" of " + std::to_wstring(facts.pages));
    std::wstring text;
    for (const std::wstring& part : parts) text += (text.empty() ? L"" : L", ") + part;
    return text;
}

} // namespace wk::qzic
