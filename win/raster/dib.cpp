#include "win/raster/dib.h"

#include <optional>

#include "win/raster/dib_section_info.h"
#include "win/resources/allocation_seam.h"

namespace wk::qzic {
namespace {

// A header followed by 256 colour entries, all zero: room for any bit count's colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};
// 40 header bytes and 256 entries of 4 bytes; padding would shift the colour table away from where
// GDI reads it.
static_assert(sizeof(DibInfo) == 1064);

// -|value| and |value| with the wrap-around GDI's 32-bit arithmetic has at INT32_MIN.
std::int32_t Magnitude(std::int32_t value) noexcept {
    // Negated as unsigned, since negating INT32_MIN as signed would overflow; that value comes
    // back unchanged.
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(value < 0 ? 0u - bits : bits);
}

} // namespace

DibSection CreateDib(std::int32_t width, std::int32_t height, std::int32_t bitCount, bool topDown, HDC dc) noexcept {
    try {
        DibInfo info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        const std::int32_t rows = Magnitude(height);
        info.header.biHeight = topDown ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(rows)) : rows;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bitCount);
        info.header.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap =
            seam::CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits);
        if (!bitmap) return {};
        return {UniqueBitmap(bitmap), static_cast<std::uint8_t*>(bits)};
    } catch (...) {
        return {};
    }
}

std::optional<BITMAP> DescribeBitmap(HBITMAP bitmap) noexcept {
    BITMAP record{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof record, &record) != sizeof record) return std::nullopt;
    return record;
}

RasterView PixelsOf(HBITMAP bitmap) noexcept {
    const std::optional<BITMAP> record = DescribeBitmap(bitmap);
    // bmBits is null for device-dependent bitmaps, whose pixels cannot be addressed directly.
    if (!record || record->bmBitsPixel != 24 || !record->bmBits) return {};
    return {static_cast<std::uint8_t*>(record->bmBits), record->bmWidth, Magnitude(record->bmHeight),
            DibStride(record->bmWidth, 24)};
}

} // namespace wk::qzic
