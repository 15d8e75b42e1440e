#pragma once
// DIB sections and the scaler over them. Every bitmap the control decodes, renders or scales is
// a 24-bit top-down DIB section (bytes blue, green, red; rows padded to 4 bytes). Nothing here
// throws: a section that cannot be made, a bitmap that is not 24-bit or has no pixel memory
// gives null or leaves the target as it was (zero-filled).
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"
#include "formats/raster/crop.h"
#include "formats/raster/dib_stride.h"
#include "formats/raster/raster_view.h"

namespace wk::qzic {

struct DibSection {
    UniqueBitmap bitmap;       // null when the section could not be made
    std::uint8_t* bits = nullptr; // its zero-filled pixel memory

    HBITMAP handle() const noexcept { return bitmap.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(bitmap); }
};

// A DIB section of the given size and bit count (no palette entries set), top-down when asked.
// `dc` may be null; the control passes null or the screen DC and asks for 24 bits, top-down.
DibSection CreateDib(std::int32_t width, std::int32_t height, std::int32_t bitCount, bool topDown,
                     HDC dc = nullptr) noexcept;

// The pixels of a 24-bit bitmap with pixel memory (a DIB section), in memory row order; an
// unusable view (pixels null) for anything else.
RasterView PixelsOf(HBITMAP bitmap) noexcept;

// A new 24-bit top-down DIB section of width × height holding the scaled source; null when the
// source is missing or has no pixel memory, or the section cannot be made; std::bad_alloc when
// the scaler's working memory cannot be had.
UniqueBitmap ResampleBitmap(HBITMAP source, std::int32_t width, std::int32_t height);

// The two scalers over existing bitmaps; both do nothing unless target and source are 24-bit
// DIB sections.
void AreaAverageReduce(HBITMAP target, HBITMAP source) noexcept;
void BilinearScale(HBITMAP target, HBITMAP source) noexcept;

// The visible part of a 24-bit bitmap with pixel memory when a save crops it (state.cropped):
// a new top-down section with the pixels of the crop rectangle, and the state's visible
// rectangle. The bitmap is null when nothing is cut off or the copy cannot be made.
struct CroppedBitmap {
    UniqueBitmap bitmap;
    PixelRect visibleRect;
};
CroppedBitmap CropBitmap(const CropState& state, HBITMAP bitmap) noexcept;

} // namespace wk::qzic
