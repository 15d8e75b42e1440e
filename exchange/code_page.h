#pragma once
// What the byte formats need from the platform: 8-bit text in them is in the active ANSI code
// page, and formats are named by their extensions. The Win32 side supplies both (CP_ACP, no
// flags; the extension table of the built-in formats); tests supply their own.
#include <cstdint>
#include <string>
#include <string_view>

namespace wk::qzic {

class CodePage {
public:
    virtual ~CodePage() = default;
    // The text in ANSI without a terminating NUL; empty when the conversion fails.
    virtual std::string ToAnsi(std::wstring_view text) const = 0;
    // ANSI bytes as UTF-16 code units; empty when the conversion fails.
    virtual std::wstring ToWide(std::string_view bytes) const = 0;
};

// Format number 1 to 8 of an extension without its dot, 0 when it names no built-in format.
using ExtensionLookup = std::uint32_t (*)(std::wstring_view extension);

} // namespace wk::qzic
