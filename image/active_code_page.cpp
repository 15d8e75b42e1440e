/*
 * Adapts the DLL's ANSI text conversions and extension table to the interfaces of the exchange
 * code.
 */
#include "image/active_code_page.h"

#include <windows.h>

#include <limits>

#include "win/resources/text.h"
#include "image/format_table.h"

namespace wk::qzic {

namespace {

class AnsiCodePage final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        // Win32 text conversion takes int lengths, so longer input gives an empty result, just as
        // empty input does.
        if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
        return wk::qzic::ToAnsi(std::wstring(text));
    }
    std::wstring ToWide(std::string_view bytes) const override {
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
        return wk::qzic::ToWide(std::string(bytes));
    }
};

} // namespace

const CodePage& ActiveCodePage() noexcept {
    // Created on first call; the object has no state, so callers can share it.
    static const AnsiCodePage codePage;
    return codePage;
}

ExtensionLookup BuiltInExtensions() noexcept {
    return [](std::wstring_view extension) -> std::uint32_t { return FormatOfExtension(extension); };
}

} // namespace wk::qzic
