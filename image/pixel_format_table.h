#pragma once
// The imaging component's pixel formats: one row per published GUID with its alpha flag and the
// format an encoder is asked for when it writes a picture of that format. The row index is what
// a picture's raster part records as its pixel format index.
#include <windows.h>

#include <cstdint>
#include <span>

namespace wk::qzic {

struct PixelFormatRow {
    GUID guid;
    bool alpha;
    std::int32_t conversionTarget; // row index
};

// Rows with a fixed role in decoding.
namespace pixel_row {
inline constexpr std::int32_t FirstIndexed = 4; // 1bppIndexed; 5, 6 and 7 are 2, 4 and 8 bits
inline constexpr std::int32_t LastIndexed = 7;
inline constexpr std::int32_t Bgr24 = 15;
inline constexpr std::int32_t Bgra32 = 18;
inline constexpr std::int32_t Cmyk32 = 31;
} // namespace pixel_row

// Sorted by the GUID's 16-byte memory image compared as unsigned bytes.
std::span<const PixelFormatRow> PixelFormatTable() noexcept;

// Row index of the format, or -1.
std::int32_t PixelFormatIndex(const GUID& format) noexcept;
// False for -1 and every index outside the table.
bool PixelFormatHasAlpha(std::int32_t row) noexcept;
// 24bppBGR for an index outside the table.
std::int32_t ConversionTarget(std::int32_t row) noexcept;

} // namespace wk::qzic
