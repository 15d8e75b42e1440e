#pragma once
// FormatKey: which format a picture or a byte block is in. The low half is the format number
// (1 BMP, 2 TIFF, 3 WMF, 4 PNG, 5 JPEG, 6 GIF, 7 EMF, 8 SVG; CodecOnly for a format known only
// through an installed imaging codec; 0 for no format), the high half the 1-based position of
// its codec in the decoder or encoder list (equal to the number for built-in formats).
#include <cstdint>

namespace wk::qzic {

enum FormatId : std::uint32_t {
    NoFormat = 0,
    FormatBmp = 1,
    FormatTiff = 2,
    FormatWmf = 3,
    FormatPng = 4,
    FormatJpeg = 5,
    FormatGif = 6,
    FormatEmf = 7,
    FormatSvg = 8,
    FormatCodecOnly = 0xFFFFFFFF,
};

inline constexpr std::uint32_t BuiltInFormatCount = 8;

constexpr bool IsBuiltInFormat(std::uint32_t n) noexcept { return n >= 1 && n <= BuiltInFormatCount; }
constexpr bool IsVectorFormat(std::uint32_t n) noexcept { return n == FormatWmf || n == FormatEmf || n == FormatSvg; }

struct FormatKey {
    std::uint32_t format = 0;
    std::uint32_t position = 0;

    static constexpr FormatKey BuiltIn(std::uint32_t n) noexcept { return {n, n}; }
    constexpr bool IsNone() const noexcept { return format == NoFormat; }
    friend constexpr bool operator==(FormatKey, FormatKey) = default;
};
static_assert(sizeof(FormatKey) == 8);

} // namespace wk::qzic
