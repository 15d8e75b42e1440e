/*
 * Converts UTF-16 units to UTF-8, stopping at a zero unit or at the end of the input. A surrogate
 * without its partner becomes U+FFFD, except a high one in last place, which is dropped.
 */
#include "formats/svg/generator_text.h"

namespace wk::qzic {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHigh(std::uint16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(std::uint16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code points come from UTF-16, so they never exceed U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    auto byte = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        // U+00E9 becomes the bytes C3 A9.
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string GeneratorTextToUtf8(std::span<const std::uint16_t> units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint16_t unit = units[i];
        char32_t c = unit;
        if (IsHigh(unit)) {
            if (i + 1 == units.size()) break;
            if (IsLow(units[i + 1])) {
                // The pair D83D DE00 gives 0x3D × 0x400 + 0x200 + 0x10000 = U+1F600; the increment
                // uses up the low unit.
                c = (static_cast<char32_t>(unit) - 0xD800) * 0x400 + (units[++i] - 0xDC00) + 0x10000;
            } else {
                // The index stays put, so the unit that follows is still converted on its own.
                c = Replacement;
            }
        } else if (IsLow(unit)) {
            c = Replacement;
        }
        if (c == 0) break;
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace wk::qzic
