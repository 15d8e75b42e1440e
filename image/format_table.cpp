/*
 * Keeps the fixed facts about the built-in formats in one table and answers lookups in both
 * directions: from a format number to its row, and from an export number, bit mask, container,
 * decoder class or extension back to the number. Lookups that find nothing return 0, null, false
 * or an empty value instead of throwing. The codec descriptors are filled from the same rows, so a
 * change to a row reaches the lookups and the descriptors together. The tables are constant, so no
 * call depends on an earlier one.
 */
#include "image/format_table.h"

#include "include/qz34_ic.h"
#include "win/resources/text.h"

#include <wincodec.h>

#include <array>

namespace wk::qzic {

// {09FA8948-FDDC-400A-AC57-5D0754CF03B4}
const GUID SvgContainerId = {0x09FA8948, 0xFDDC, 0x400A, {0xAC, 0x57, 0x5D, 0x07, 0x54, 0xCF, 0x03, 0xB4}};

namespace {

// Indexed directly by format number, so the order must follow FormatId; the empty row 0 stands for
// no format. A zero GUID marks a container or codec class that the format lacks.
const FormatRow rows[BuiltInFormatCount + 1] = {
    {},
    {L"Windows Bitmap", L".bmp", L"bmp", L"image/x-bmp", IC_FORMAT_BMP, 0x02, GUID_ContainerFormatBmp, CLSID_WICBmpEncoder,
     CLSID_WICBmpDecoder},
    {L"Tagged Image Format", L".tif,.tiff", L"tif", L"image/tiff", IC_FORMAT_TIFF, 0x20, GUID_ContainerFormatTiff,
     CLSID_WICTiffEncoder, CLSID_WICTiffDecoder},
    {L"Windows Metafile", L".wmf", L"wmf", L"image/x-wmf", IC_FORMAT_WMF, 0x01, {}, {}, {}},
    {L"Portable Network Graphics", L".png", L"png", L"image/png", IC_FORMAT_PNG, 0x04, GUID_ContainerFormatPng,
     CLSID_WICPngEncoder, CLSID_WICPngDecoder},
    {L"JPEG File Interchange Format", L".jpg,.jpeg", L"jpg", L"image/jpeg", IC_FORMAT_JPEG, 0x08, GUID_ContainerFormatJpeg,
     CLSID_WICJpegEncoder, CLSID_WICJpegDecoder},
    {L"Graphics Interchange Format", L".gif", L"gif", L"image/gif", IC_FORMAT_GIF, 0x40, GUID_ContainerFormatGif,
     CLSID_WICGifEncoder, CLSID_WICGifDecoder},
    {L"Windows Enhanced Metafile", L".emf", L"emf", L"image/x-emf", IC_FORMAT_EMF, 0x10, {}, {}, {}},
    {L"Scalable Vector Graphics", L".svg", L"svg", L"image/svg+xml", NoExportNumber, 0x80, SvgContainerId, {}, {}},
};

// Sorted by UTF-16 code units for the binary search.
struct ExtensionRow {
    const wchar_t* key;
    std::uint32_t format;
};
constexpr ExtensionRow extensions[] = {
    {L"bmp", 1}, {L"dib", 1}, {L"emf", 7}, {L"gif", 6}, {L"jpeg", 5}, {L"jpg", 5},
    {L"png", 4}, {L"svg", 8}, {L"tif", 2}, {L"tiff", 2}, {L"wmf", 3},
};

// The order in which FormatFromBits tries formats when a mask has several bits set; it must name
// each built-in format once.
constexpr std::uint32_t bitPriority[] = {7, 3, 1, 4, 5, 2, 6, 8};

bool IsZero(const GUID& g) noexcept { return g == GUID{}; }

// The format indexes the table unchecked, so callers must have validated it. The key carries the
// format number in both halves, even when `position` differs from it.
CodecInfo FromRow(std::uint32_t format, std::uint32_t position, const GUID& classId) {
    const FormatRow& row = rows[format];
    CodecInfo info;
    info.classId = classId;
    info.container = row.container;
    info.vendor = GUID_VendorMicrosoft;
    info.position = position;
    info.origin = CodecOrigin::Table;
    info.name = row.name;
    info.extensions = SplitList(row.extensions, true);
    info.mimeTypes = {row.mimeType};
    info.key = FormatKey::BuiltIn(format);
    return info;
}

} // namespace

const FormatRow* BuiltInFormat(std::uint32_t n) noexcept { return IsBuiltInFormat(n) ? &rows[n] : nullptr; }

std::uint32_t ExportNumberOf(std::uint32_t format) noexcept {
    return IsBuiltInFormat(format) ? rows[format].exportNumber : 0;
}

// Zero and numbers past the export range are turned away before the search, so the row of a format
// without an export number is not matched through them.
std::uint32_t FormatOfExportNumber(std::uint32_t exportNumber) noexcept {
    if (exportNumber == 0 || exportNumber > ExportFormatCount) return 0;
    for (std::uint32_t format = 1; format <= BuiltInFormatCount; ++format)
        if (rows[format].exportNumber == exportNumber) return format;
    return 0;
}

std::uint32_t FormatBitOf(std::uint32_t format) noexcept {
    return IsBuiltInFormat(format) ? rows[format].formatBit : 0;
}

// Narrows the caller's mask to the chosen bit: 0x0C (PNG and JPEG) returns 4 and leaves 0x04.
// Without a match the mask stays as it was.
std::uint32_t FormatFromBits(std::uint32_t& mask) noexcept {
    for (std::uint32_t format : bitPriority) {
        if (mask & rows[format].formatBit) {
            mask = rows[format].formatBit;
            return format;
        }
    }
    return 0;
}

std::wstring_view DefaultExtension(std::uint32_t format) noexcept {
    return IsBuiltInFormat(format) ? rows[format].defaultExtension : L"";
}

// The output is written in either case: for WMF, EMF or an unknown number it becomes the zero GUID
// and the result is false.
bool ContainerOf(std::uint32_t format, GUID& container) noexcept {
    container = IsBuiltInFormat(format) ? rows[format].container : GUID{};
    return !IsZero(container);
}

std::uint32_t FormatOfContainer(const GUID& container) noexcept {
    // Without this test a zero GUID would equal the empty container of the WMF row and be reported
    // as format 3.
    if (IsZero(container)) return 0;
    for (std::uint32_t n = 1; n <= BuiltInFormatCount; ++n)
        if (rows[n].container == container) return n;
    return 0;
}

std::uint32_t FormatOfDecoderClass(const GUID& classId) noexcept {
    if (IsZero(classId)) return 0;
    for (std::uint32_t n = 1; n <= BuiltInFormatCount; ++n)
        if (rows[n].decoderClass == classId) return n;
    return 0;
}

// Expects the extension without its dot, in any ASCII case; ".png" finds nothing.
std::uint32_t FormatOfExtension(std::wstring_view extension) noexcept {
    if (extension.empty()) return 0;
    std::wstring key(extension);
    AsciiLower(key);
    // Both bounds are exclusive, hence -1 and 11. For "png" the probes are 5 (jpg), 8 (tif) and 6,
    // which returns 4.
    int low = -1, high = static_cast<int>(std::size(extensions));
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        const std::wstring_view row = extensions[middle].key;
        if (key == row) return extensions[middle].format;
        if (std::wstring_view(key) < row) high = middle;
        else low = middle;
    }
    return 0;
}

std::uint32_t FormatOfExtensionAnsi(const char* extension) {
    // Tested first because a std::string must not be built from a null pointer.
    if (!extension || !*extension) return 0;
    return FormatOfExtension(ToWide(std::string(extension)));
}

// Lowercases, trims spaces and skips empty items; with `dots`, "TIF, ,.tiff" gives ".tif" and
// ".tiff".
std::vector<std::wstring> SplitList(std::wstring_view text, bool dots) {
    std::wstring lower(text);
    AsciiLower(lower);
    std::vector<std::wstring> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = lower.find(L',', start);
        std::wstring_view item = std::wstring_view(lower).substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        while (!item.empty() && item.front() == L' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == L' ') item.remove_suffix(1);
        if (!item.empty()) items.push_back((dots && item.front() != L'.' ? L"." : L"") + std::wstring(item));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return items;
}

CodecInfo DecoderDescriptor(std::uint32_t format) {
    if (!IsBuiltInFormat(format)) return {};
    CodecInfo info = FromRow(format, format, rows[format].decoderClass);
    info.builtIn = true;
    return info;
}

// SVG is chosen by the flag, since its row has no export number to search for; `exportNumber` then
// only supplies the position. On failure `out` is cleared, so no earlier contents remain.
bool EncoderDescriptor(std::uint32_t exportNumber, bool svg, CodecInfo& out) {
    const std::uint32_t format = svg ? FormatSvg : FormatOfExportNumber(exportNumber);
    if (format == 0) {
        out.Clear();
        return false;
    }
    out = FromRow(format, exportNumber, rows[format].encoderClass);
    out.builtIn = true;
    return true;
}

// The zero class id and the false `builtIn` set this entry apart from the one EncoderDescriptor
// gives for SVG, which is marked built in.
CodecInfo SvgEncoderDescriptor(std::uint32_t position) {
    CodecInfo info = FromRow(FormatSvg, position, GUID{});
    info.builtIn = false;
    return info;
}

} // namespace wk::qzic
