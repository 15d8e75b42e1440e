/*
 * Maps between the library's built-in format numbers and clipboard formats, using identifiers the
 * system assigns at run time. Registration fills one shared table, and the lookups find no
 * registered format before it has run.
 */
#include "control/clipboard_formats.h"

#include "image/format_key.h"

#include <array>

namespace wk::qzic {

namespace {

// The order must match RegisteredFormat, whose values index both this table and the identifiers.
constexpr const wchar_t* registeredNames[RegisteredFormatCount] = {
    L"IC Format", L"PNG", L"JFIF", L"GIF", L"image/svg+xml", L"TIFF",
};

std::array<UINT, RegisteredFormatCount> registeredIds{};

struct EncodedFormat {
    std::uint32_t format;
    RegisteredFormat registered;
};
constexpr EncodedFormat encodedFormats[] = {
    {FormatPng, RegisteredFormat::Png},
    {FormatJpeg, RegisteredFormat::Jfif},
    {FormatGif, RegisteredFormat::Gif},
    {FormatSvg, RegisteredFormat::Svg},
};

} // namespace

void RegisterClipboardFormats() noexcept {
    for (std::size_t i = 0; i < RegisteredFormatCount; ++i) registeredIds[i] = ::RegisterClipboardFormatW(registeredNames[i]);
}

UINT RegisteredId(RegisteredFormat format) noexcept { return registeredIds[static_cast<std::size_t>(format)]; }

bool IsRegisteredFormat(UINT format) noexcept {
    // A refused name leaves 0 in the table, which would otherwise match here.
    if (format == 0) return false;
    for (UINT id : registeredIds)
        if (id == format) return true;
    return false;
}

std::uint32_t EncodedFormatOf(UINT clipboardFormat) noexcept {
    // Without this test, 0 would match the first entry whose registration failed and pass for its
    // encoded format.
    if (clipboardFormat == 0) return NoFormat;
    if (clipboardFormat == CF_TIFF) return FormatTiff;
    for (const EncodedFormat& entry : encodedFormats)
        if (RegisteredId(entry.registered) == clipboardFormat) return entry.format;
    return NoFormat;
}

UINT NativeClipboardFormat(std::uint32_t format) noexcept {
    // This mapping is one-way: BMP is offered as CF_DIB, but EncodedFormatOf gives NoFormat for
    // CF_DIB.
    if (format == FormatBmp) return CF_DIB;
    if (format == FormatTiff) return CF_TIFF;
    for (const EncodedFormat& entry : encodedFormats)
        if (entry.format == format) return RegisteredId(entry.registered);
    return 0;
}

} // namespace wk::qzic
