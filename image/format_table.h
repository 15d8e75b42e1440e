#pragma once
// The eight built-in formats and the lookups between format numbers, export numbers, format
// bits, extensions and GUIDs. Constant data, complete at load.
#include "image/codec_info.h"
#include "include/qz34_ic.h"

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace wk::qzic {

struct FormatRow {
    const wchar_t* name;
    const wchar_t* extensions; // comma-separated, with dots
    const wchar_t* defaultExtension;
    const wchar_t* mimeType;
    std::uint32_t exportNumber;
    std::uint32_t formatBit;
    GUID container;
    GUID encoderClass;
    GUID decoderClass;
};

inline constexpr std::uint32_t NoExportNumber = 0xFFFFFFFF;
inline constexpr std::uint32_t ExportFormatCount = IC_FORMAT_GIF; // the built-in writers: IC_FORMAT_BMP to IC_FORMAT_GIF

// {09FA8948-FDDC-400A-AC57-5D0754CF03B4}
extern const GUID SvgContainerId;

// Row n (1 to 8); null for any other number.
const FormatRow* BuiltInFormat(std::uint32_t n) noexcept;

std::uint32_t ExportNumberOf(std::uint32_t format) noexcept;
std::uint32_t FormatOfExportNumber(std::uint32_t exportNumber) noexcept;
std::uint32_t FormatBitOf(std::uint32_t format) noexcept;
// Picks one format from a mask by the fixed priority EMF, WMF, BMP, PNG, JPEG, TIFF, GIF, SVG and
// reduces the mask to its bit; 0, mask unchanged, when it holds none of them.
std::uint32_t FormatFromBits(std::uint32_t& mask) noexcept;
std::wstring_view DefaultExtension(std::uint32_t format) noexcept;
bool ContainerOf(std::uint32_t format, GUID& container) noexcept;
std::uint32_t FormatOfContainer(const GUID& container) noexcept;
std::uint32_t FormatOfDecoderClass(const GUID& classId) noexcept;
// Lookups by extension without its dot, compared in ASCII lower case.
std::uint32_t FormatOfExtension(std::wstring_view extension) noexcept;
std::uint32_t FormatOfExtensionAnsi(const char* extension);

// Splits a comma-separated list in ASCII lower case; with `dots`, each item starts with ".".
std::vector<std::wstring> SplitList(std::wstring_view text, bool dots);

// Descriptors built straight from the table; false (descriptor cleared) for numbers outside it.
CodecInfo DecoderDescriptor(std::uint32_t format);
bool EncoderDescriptor(std::uint32_t exportNumber, bool svg, CodecInfo& out);
CodecInfo SvgEncoderDescriptor(std::uint32_t position);

} // namespace wk::qzic
