#pragma once
// The TIFF decoder's two entry points on the Win32 side: measuring a TIFF held in memory, and
// decoding it into a 24-bit top-down DIB section. Both return the engine's result code (0 on
// success, see tiff_result.h) and never throw; a hardware fault while they run gives codes::HardwareFault.
// Both may write into `data` (tiff_decoder.h).
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"

namespace wk::qzic {

// The decoded-bitmap fields of a raster picture.
struct TiffBitmapFields {
    UniqueBitmap& bitmap;
    std::int32_t& width;
    std::int32_t& height;
    std::uint32_t& resolution; // horizontal, in DPI
    // A DIB section to decode into when it is a 24-bit top-down section of the image's size (it
    // is cleared first); any other is deleted before the new section is made. Taking over a
    // section whose pages are already mapped spares the page faults of a fresh one.
    UniqueBitmap* spare = nullptr;
};

// size, when given, receives width and height; resolution the horizontal DPI. With neither
// given nothing is read and the result is 0.
// ifdOffset names the page's IFD (formats/tiff/tiff_pages.h); 0 takes the first usable image.
std::uint32_t GetTiffImageInfo(std::uint8_t* data, std::uint64_t length, std::uint32_t* size,
                               std::uint32_t* resolution, std::uint32_t ifdOffset = 0) noexcept;

// Deletes the bitmap held in the fields and zeroes them, then decodes; on success the fields
// own the new DIB section.
std::uint32_t DecodeTiffImage(TiffBitmapFields* fields, std::uint8_t* data, std::uint64_t length,
                              std::uint32_t ifdOffset = 0) noexcept;

// Decodes the picture scaled to width × height, which must be smaller than it in at least one
// direction (BandedResample::Reduces): the decoder's rows go band by band into the scaler, so the
// full-size bitmap never exists, and the pixels are those of decoding it whole and resampling it.
// On success `scaled` owns the new 24-bit top-down DIB section; on any failure it stays empty and
// the result is the code DecodeTiffImage gives for the same bytes. `spare` is taken as in
// TiffBitmapFields, when it is a section of width × height (the last page's view).
std::uint32_t DecodeTiffScaled(UniqueBitmap& scaled, std::int32_t width, std::int32_t height, std::uint8_t* data,
                               std::uint64_t length, std::uint32_t ifdOffset = 0, UniqueBitmap* spare = nullptr) noexcept;

} // namespace wk::qzic
