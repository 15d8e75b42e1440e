/*
 * Turns text into byte buffers, one byte per character or as UTF-16 in either byte order, for
 * tests that measure whole documents.
 */
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace wk::qzic::test {

inline std::vector<std::uint8_t> SingleByte(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> Utf16(std::string_view text, bool bigEndian = false, bool bom = false) {
    std::vector<std::uint8_t> out;
    auto unit = [&](std::uint8_t hi, std::uint8_t lo) {
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    // The mark goes through the same lambda as the text, so little-endian output starts with FF
    // FE.
    if (bom) unit(0xFE, 0xFF);
    for (char c : text) unit(0, static_cast<std::uint8_t>(c));
    return out;
}

} // namespace wk::qzic::test
