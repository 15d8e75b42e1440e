/*
 * Gives fuzz targets a fixed code page and extension lookup, so their results do not depend on the
 * machine's settings.
 */
#pragma once
// Platform stand-ins for the fuzz targets: Latin-1 as the code page, the built-in extension table.
#include <string>
#include <string_view>

#include "exchange/code_page.h"

namespace wk::qzic::fuzz {

class Latin1 final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) {
            // One character above 0xFF empties the whole result.
            if (c > 0xFF) return {};
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    std::wstring ToWide(std::string_view bytes) const override {
        std::wstring out;
        // The cast prevents sign extension: byte 0xE9 becomes U+00E9.
        for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
        return out;
    }
};

// Returns the one-based position, so png gives 4; the targets index their own extension tables
// with it.
inline std::uint32_t Extension(std::wstring_view e) {
    static constexpr std::wstring_view Keys[] = {L"bmp", L"tif", L"wmf", L"png", L"jpg", L"gif", L"emf", L"svg"};
    for (std::size_t i = 0; i < std::size(Keys); ++i)
        if (e == Keys[i]) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

} // namespace wk::qzic::fuzz
