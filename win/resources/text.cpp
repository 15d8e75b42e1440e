/*
 * Converts text between the ANSI code page and UTF-16, and holds small string helpers shared by
 * both widths through templates. The string overloads call the raw conversions twice, first to
 * measure and then to fill.
 */
#include "win/resources/text.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace wk::qzic {

namespace {
template <typename S>
void CutAt(S& text) noexcept {
    const auto nul = text.find(typename S::value_type{});
    // Shrinking does not allocate, so this can be noexcept.
    if (nul != S::npos) text.resize(nul);
}

template <typename S>
bool Lower(S& text) noexcept {
    bool changed = false;
    for (auto& c : text) {
        // Units outside A to Z, accented letters included, stay as they are whatever the locale.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<typename S::value_type>(c + ('a' - 'A'));
            changed = true;
        }
    }
    return changed;
}
} // namespace

int ToWide(const char* bytes, int count, wchar_t* out, int capacity) noexcept {
    return ::MultiByteToWideChar(CP_ACP, 0, bytes, count, out, capacity);
}

int ToAnsi(const wchar_t* text, int count, char* out, int capacity) noexcept {
    return ::WideCharToMultiByte(CP_ACP, 0, text, count, out, capacity, nullptr, nullptr);
}

std::wstring ToWide(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int count = static_cast<int>(bytes.size());
    // An explicit count means no terminator is counted or written and embedded NULs are converted
    // too: "abc" needs 3 units. A failed measurement gives 0 and so an empty result.
    std::wstring out(static_cast<std::size_t>(ToWide(bytes.data(), count, nullptr, 0)), L'\0');
    if (!out.empty()) out.resize(static_cast<std::size_t>(ToWide(bytes.data(), count, out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int count = static_cast<int>(text.size());
    // The length must be measured because it can exceed the UTF-16 length: in a double-byte code
    // page one unit may take two bytes.
    std::string out(static_cast<std::size_t>(ToAnsi(text.data(), count, nullptr, 0)), '\0');
    if (!out.empty()) out.resize(static_cast<std::size_t>(ToAnsi(text.data(), count, out.data(), static_cast<int>(out.size()))));
    return out;
}

// Returning -1 keeps null apart from an empty string, which gives 0.
long long Length(const char* text) noexcept { return text ? static_cast<long long>(std::strlen(text)) : -1; }
long long WideLength(const wchar_t* text) noexcept { return text ? static_cast<long long>(std::wcslen(text)) : -1; }

void CutAtNul(std::wstring& text) noexcept { CutAt(text); }
void CutAtNul(std::string& text) noexcept { CutAt(text); }
bool AsciiLower(std::wstring& text) noexcept { return Lower(text); }
bool AsciiLower(std::string& text) noexcept { return Lower(text); }

} // namespace wk::qzic
