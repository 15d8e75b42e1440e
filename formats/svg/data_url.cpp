/*
 * Splits a data: URL at its first comma into header and payload. The media type is the header up
 * to its first semicolon; the payload is decoded as base64 when the header says so, and otherwise
 * byte by byte with percent escapes resolved.
 */
#include "formats/svg/data_url.h"

namespace wk::qzic::svg {

namespace {

int Base64Value(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    // '-' and '_' stand for '+' and '/' in the URL-safe form of base64.
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

int Hex(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<DataUrl> ParseDataUrl(std::string_view url) {
    while (!url.empty() && (url.front() == ' ' || url.front() == '\t' || url.front() == '\n' || url.front() == '\r'))
        url.remove_prefix(1);
    if (url.size() < 5) return std::nullopt;
    // Setting bit 0x20 turns ASCII capitals into lower case, so "DATA:" is accepted too.
    for (std::size_t i = 0; i < 5; ++i)
        if ((url[i] | 0x20) != "data:"[i] && !(i == 4 && url[i] == ':')) return std::nullopt;
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = url.substr(5, comma - 5);
    const std::string_view payload = url.substr(comma + 1);
    DataUrl out;
    const std::size_t semi = header.find(';');
    for (char c : header.substr(0, semi)) {
        if (c == ' ') continue;
        out.mime += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    const bool base64 = header.find(";base64") != std::string_view::npos;
    if (base64) {
        std::uint32_t bits = 0;
        int count = 0;
        out.bytes.reserve(payload.size() * 3 / 4);
        for (char c : payload) {
            const int v = Base64Value(c);
            if (v < 0) continue; // white space, padding and percent escapes of them
            // count is the number of bits not yet written out. "TWFu" takes it through 6, 12 to 4,
            // 10 to 2 and 8 to 0, giving the three bytes of "Man". Fewer than 8 bits left at the
            // end are dropped.
            bits = bits << 6 | static_cast<std::uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                out.bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            }
        }
    } else {
        out.bytes.reserve(payload.size());
        for (std::size_t i = 0; i < payload.size(); ++i) {
            // A '%' without two hex digits after it is copied as it stands; "%41" gives the single
            // byte 0x41.
            if (payload[i] == '%' && i + 2 < payload.size() && Hex(payload[i + 1]) >= 0 && Hex(payload[i + 2]) >= 0) {
                out.bytes.push_back(static_cast<std::uint8_t>(Hex(payload[i + 1]) * 16 + Hex(payload[i + 2])));
                i += 2;
            } else {
                out.bytes.push_back(static_cast<std::uint8_t>(payload[i]));
            }
        }
    }
    return out;
}

} // namespace wk::qzic::svg
