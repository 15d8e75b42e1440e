#include <cerrno>
#include <cstdlib>
#include <string>

#include "formats/svg/svg_size.h"

namespace wk::qzic {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsSign(char c) noexcept { return c == '+' || c == '-'; }
bool IsWord(char c) noexcept {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::size_t SkipDigits(std::string_view s, std::size_t at) noexcept {
    while (at < s.size() && IsDigit(s[at])) ++at;
    return at;
}

// End of \d*\.?\d+ from `at` as a backtracking matcher finds it, or `at` when it does not match.
std::size_t CoreEnd(std::string_view s, std::size_t at) noexcept {
    const std::size_t digits = SkipDigits(s, at);
    if (digits < s.size() && s[digits] == '.' && digits + 1 < s.size() && IsDigit(s[digits + 1]))
        return SkipDigits(s, digits + 1);
    return digits;
}

// End of a match of the viewBox pattern that starts at `at`, or `at` when none starts there.
// Only the number part can fail; the exponent group and \w* take what they find.
std::size_t MatchEnd(std::string_view s, std::size_t at) noexcept {
    const std::size_t coreStart = IsSign(s[at]) ? at + 1 : at;
    std::size_t end = CoreEnd(s, coreStart);
    if (end == coreStart) return at;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < s.size() && IsSign(s[exponent])) ++exponent;
        if (exponent < s.size() && IsDigit(s[exponent])) end = SkipDigits(s, exponent);
    }
    while (end < s.size() && IsWord(s[end])) ++end;
    return end;
}

// strtof's reading: leading white space skipped, the longest number taken, the rest ignored.
std::optional<float> ToFloat(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &end);
    if (end == copy.c_str() || errno == ERANGE) return std::nullopt;
    return value;
}

bool EndsWith(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::vector<float> ViewBoxNumbers(std::string_view value) {
    // The pattern is matched by hand: a backtracking regular-expression engine recurses once per
    // repeated character and overflows the stack on a long run of digits.
    std::vector<float> numbers;
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t end = MatchEnd(value, at);
        if (end == at) {
            ++at;
            continue;
        }
        const std::optional<float> number = ToFloat(value.substr(at, end - at));
        if (!number) break;
        numbers.push_back(*number);
        at = end;
    }
    return numbers;
}

float SvgLength(std::string_view value) {
    const float number = ToFloat(value).value_or(0.0f);
    struct Unit {
        std::string_view suffix;
        float perInch;
    };
    static constexpr Unit Units[] = {{"cm", 2.54f}, {"mm", 25.4f}, {"in", 1.0f}, {"pc", 6.0f}, {"pt", 72.0f}};
    for (const Unit& unit : Units) {
        if (EndsWith(value, unit.suffix)) return number * 96.0f / unit.perInch;
    }
    return number;
}

} // namespace wk::qzic
