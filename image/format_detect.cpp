/*
 * Recognises a picture's format from its leading bytes. DetectFormat tries the built-in tests in a
 * fixed order, then the imaging component, then the TIFF signature; MatchesFormat checks one given
 * format with the same tests.
 */
#include "image/format_detect.h"

#include "formats/metafile/emf_header.h"
#include "formats/metafile/wmf_header.h"
#include "formats/svg/svg_start_tag.h"
#include "image/format_table.h"
#include "image/wic_decode.h"

#include <algorithm>

namespace wk::qzic {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The size test must come first, because std::equal reads as many bytes from the data as the
// prefix has.
bool StartsWith(Bytes data, std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Needs a fifth byte, so "GIF8" alone does not match.
bool IsGif(Bytes d) { return d.size() > 4 && StartsWith(d, {'G', 'I', 'F', '8'}); }
bool IsJpeg(Bytes d) { return d.size() > 3 && StartsWith(d, {0xFF, 0xD8, 0xFF}); }
bool IsPng(Bytes d) { return d.size() > 7 && StartsWith(d, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsBmp(Bytes d) { return d.size() > 2 && StartsWith(d, {'B', 'M'}); }

} // namespace

bool HasTiffSignature(Bytes d) noexcept {
    return d.size() > 8 && (StartsWith(d, {'I', 'I', '*', 0}) || StartsWith(d, {'M', 'M', 0, '*'}));
}

FormatKey DetectFormat(Bytes data, CodecInfo* descriptor) {
    std::uint32_t n = NoFormat;
    if (IsGif(data)) n = FormatGif;
    else if (IsJpeg(data)) n = FormatJpeg;
    else if (IsPng(data)) n = FormatPng;
    else if (IsBmp(data)) n = FormatBmp;
    else if (IsSvgDocument(data)) n = FormatSvg;
    else if (IsEmf(data)) n = FormatEmf;
    else if (IsWmf(data)) n = FormatWmf;
    if (n == NoFormat) {
        CodecInfo found;
        const FormatKey key = IdentifyCodec(data.data(), data.size(), &found);
        if (!key.IsNone()) {
            if (descriptor) *descriptor = std::move(found);
            return key;
        }
        // TIFF comes last, so an installed codec can first claim a format that is built on TIFF,
        // as many camera raw files are. When nothing matches, the caller's descriptor stays
        // untouched.
        if (!HasTiffSignature(data)) return {};
        n = FormatTiff;
    }
    if (descriptor) *descriptor = DecoderDescriptor(n);
    return FormatKey::BuiltIn(n);
}

bool MatchesFormat(std::uint32_t n, Bytes data) {
    switch (n) {
    case FormatBmp: return IsBmp(data);
    case FormatTiff: return HasTiffSignature(data);
    case FormatWmf: return IsWmf(data);
    case FormatPng: return IsPng(data);
    case FormatJpeg: return IsJpeg(data);
    case FormatGif: return IsGif(data);
    case FormatEmf: return IsEmf(data);
    case FormatSvg: return IsSvgDocument(data);
    // A codec-only format has no signature here to compare; unknown numbers and NoFormat fail
    // below.
    case FormatCodecOnly: return true;
    default: return false;
    }
}

} // namespace wk::qzic
