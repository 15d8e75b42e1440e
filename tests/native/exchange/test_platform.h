#pragma once
// Stand-ins for the platform services of the exchange formats. The code page maps ASCII to one
// byte and every other character below U+8000 to two (a lead byte 0x80 + high byte, then the
// low byte), like a double-byte ANSI code page, so byte counts and character counts differ.
// Characters whose low byte is 0 are not used by the tests.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/code_page.h"

namespace wk::qzic::test {

class DoubleByteCodePage final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override {
        std::string out;
        for (wchar_t c : text) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x8000) {
                out.push_back(static_cast<char>(0x80 + (c >> 8)));
                out.push_back(static_cast<char>(c & 0xFF));
            } else {
                return {}; // not representable: the conversion fails
            }
        }
        return out;
    }
    std::wstring ToWide(std::string_view bytes) const override {
        std::wstring out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                out.push_back(b);
            } else if (i + 1 < bytes.size()) {
                out.push_back(static_cast<wchar_t>((b - 0x80) << 8 | static_cast<unsigned char>(bytes[++i])));
            } else {
                return {};
            }
        }
        return out;
    }
};

// The extension table of the built-in formats, ASCII case-insensitive.
inline std::uint32_t BuiltInExtension(std::wstring_view extension) {
    static constexpr struct {
        const wchar_t* key;
        std::uint32_t format;
    } Table[] = {{L"bmp", 1}, {L"dib", 1},  {L"emf", 7}, {L"gif", 6}, {L"jpeg", 5}, {L"jpg", 5},
                 {L"png", 4}, {L"svg", 8}, {L"tif", 2}, {L"tiff", 2}, {L"wmf", 3}};
    std::wstring lower(extension);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    for (const auto& row : Table)
        if (lower == row.key) return row.format;
    return 0;
}

inline const DoubleByteCodePage& Ansi() {
    static const DoubleByteCodePage codePage;
    return codePage;
}

// Little-endian builders for hand-made fixtures.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) { data_.push_back(v); return *this; }
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& text(std::string_view s) { for (char c : s) u8(static_cast<std::uint8_t>(c)); return *this; }
    Bytes& wide(std::wstring_view s) { for (wchar_t c : s) u16(static_cast<std::uint16_t>(c)); return *this; }
    Bytes& zeros(std::size_t n) { data_.insert(data_.end(), n, 0); return *this; }
    Bytes& item(std::uint32_t kind, std::uint32_t size, std::uint32_t tag = 0) { return u32(kind).u32(size).u32(tag); }
    Bytes& append(std::span<const std::uint8_t> more) { data_.insert(data_.end(), more.begin(), more.end()); return *this; }
    std::vector<std::uint8_t>& get() { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    std::vector<std::uint8_t> data_;
};

inline std::uint32_t Load32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Load16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace wk::qzic::test
