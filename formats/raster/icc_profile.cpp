#include "formats/raster/icc_profile.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace wk::qzic {

namespace {

constexpr std::size_t HeaderBytes = 128;
constexpr std::size_t TagEntryBytes = 12;
constexpr std::uint32_t MaxTags = 1024;
constexpr std::size_t MaxDescription = 256;

constexpr std::uint32_t Signature(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// sRGB's primaries adapted to D50 with the Bradford transform, as the sRGB profiles of HP,
// colord, Artifex and LittleCMS carry them; profiles round them to s15Fixed16 a little apart.
struct Colorant {
    std::uint32_t tag;
    double x, y, z;
};
constexpr Colorant SrgbColorants[] = {
    {Signature("rXYZ"), 0.4361, 0.2225, 0.0139},
    {Signature("gXYZ"), 0.3851, 0.7169, 0.0971},
    {Signature("bXYZ"), 0.1431, 0.0606, 0.7141},
};
constexpr double ColorantTolerance = 0.002;

// The element of a tag: its bytes inside the profile, or empty when the table entry is missing
// or points outside.
ByteSpan TagData(const ByteReader& r, std::uint32_t tag) {
    const auto count = r.U32(HeaderBytes);
    if (!count || *count > MaxTags) return {};
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = HeaderBytes + 4 + std::uint64_t{i} * TagEntryBytes;
        if (!r.Has(entry, TagEntryBytes)) return {};
        if (*r.U32(entry) != tag) continue;
        const std::uint32_t offset = *r.U32(entry + 4), size = *r.U32(entry + 8);
        return r.Has(offset, size) ? r.all().subspan(offset, size) : ByteSpan{};
    }
    return {};
}

// The description in ASCII: a version 2 text description, or the first record of a version 4
// multi-localised string with its UTF-16 reduced to the ASCII characters.
std::string Description(ByteSpan element) {
    const ByteReader r(element, true);
    const auto type = r.U32(0);
    std::string text;
    if (type == Signature("desc")) {
        const auto count = r.U32(8);
        if (!count) return {};
        for (const std::uint8_t c : r.From(12, std::min<std::uint64_t>(*count, MaxDescription)))
            if (c) text += static_cast<char>(c);
    } else if (type == Signature("mluc")) {
        const auto records = r.U32(8), recordSize = r.U32(12);
        if (!records || *records == 0 || !recordSize || *recordSize < 12) return {};
        const auto length = r.U32(20), offset = r.U32(24);
        if (!length || !offset || !r.Has(*offset, *length)) return {};
        for (std::uint64_t i = 0; i + 1 < *length && text.size() < MaxDescription; i += 2)
            if (const auto unit = r.U16(*offset + i); unit && *unit < 0x80) text += static_cast<char>(*unit);
    }
    return text;
}

std::optional<double> Fixed(const ByteReader& r, std::uint64_t offset) {
    const auto v = r.I32(offset);
    if (!v) return std::nullopt;
    return *v / 65536.0;
}

bool HasColorant(const ByteReader& profile, const Colorant& expected) {
    const ByteReader r(TagData(profile, expected.tag), true);
    if (r.U32(0) != Signature("XYZ ")) return false;
    const auto x = Fixed(r, 8), y = Fixed(r, 12), z = Fixed(r, 16);
    return x && y && z && std::fabs(*x - expected.x) <= ColorantTolerance &&
           std::fabs(*y - expected.y) <= ColorantTolerance && std::fabs(*z - expected.z) <= ColorantTolerance;
}

} // namespace

bool IsSrgbProfile(ByteSpan icc) {
    const ByteReader r(icc, true);
    if (!r.Has(0, HeaderBytes + 4) || r.U32(16) != Signature("RGB ")) return false;
    if (Description(TagData(r, Signature("desc"))).find("sRGB") == std::string::npos) return false;
    for (const Colorant& c : SrgbColorants)
        if (!HasColorant(r, c)) return false;
    return true;
}

} // namespace wk::qzic
