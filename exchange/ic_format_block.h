#pragma once
// The "IC Format" clipboard block: the picture's source file name, its format and its display
// scaling, so that a paste into another control can restore them. A 30-byte header, the ANSI
// name area, then a data item list closed by an end mark.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/code_page.h"
#include "base/byte_readers.h"

namespace wk::qzic {

inline constexpr std::uint32_t ICFormatMagic = 0x93548508;
inline constexpr std::size_t ICFormatHeaderSize = 30;

enum class ICScaling : std::uint32_t {
    None = 0,      // scale A = scale B = 100
    FixedSize = 1, // A, B: width and height in pixels at 100 % zoom
    Percent = 2,   // A, B: horizontal and vertical percent
};

struct ICFormatContent {
    std::wstring_view fileName;        // empty when the picture has none
    std::string_view defaultExtension; // of a built-in format ("png"), empty for any other format
    ICScaling scaling = ICScaling::None;
    std::int32_t scaleA = 100;
    std::int32_t scaleB = 100;
};

// The block's bytes; the clipboard code copies them into a movable global block.
std::vector<std::uint8_t> WriteICFormatBlock(const ICFormatContent& content, const CodePage& ansi);

struct ICFormatInfo {
    std::uint32_t scalingMode = 0; // as stored; a reader applies (mode & 3)
    std::int32_t scaleA = 0;
    std::int32_t scaleB = 0;
    std::wstring fileName;
    std::uint32_t format = 0; // 1 to 8, 0 for none
};

// nullopt when `block` is no valid "IC Format" block.
std::optional<ICFormatInfo> ReadICFormatBlock(ByteSpan block, const CodePage& ansi, ExtensionLookup lookup);

} // namespace wk::qzic
