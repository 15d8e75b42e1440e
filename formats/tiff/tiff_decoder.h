#pragma once
// The control's own TIFF decoder: strip-organised TIFF held in memory, decoded into a 24-bit
// top-down BGR raster with rows padded to 4 bytes. Portable, no platform headers.
//
// Both entry points may write into `data`: a missing ImageLength of CCITT data is filled in
// once the strips have told the height, and T4Options gains its fill-bits flag when the EOLs
// turn out to be byte-aligned. Decoding the same bytes again then needs no discovery.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {

struct ImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t dpi = 0; // horizontal resolution
};

struct Limits {
    // Largest working buffer (raw samples, CCITT changing elements) the decoder may allocate;
    // beyond it the result is NoMemory.
    std::uint64_t maxBufferBytes = std::numeric_limits<std::uint64_t>::max();
    // Convert each strip's rows as it completes, through a small raw buffer (when the height is
    // known). Off, the whole raw image is decoded first; the result is the same.
    bool streamRows = true;
    // The IFD of the page to read (tiff_pages.h); 0 reads the first usable image of the chain.
    std::uint32_t ifdOffset = 0;
};

// Returns the output raster for the image: height rows of `stride` bytes, or null when it
// cannot be had (the result is then NoMemory).
using RasterAllocator = std::function<std::uint8_t*(std::uint32_t width, std::uint32_t height, std::size_t stride)>;

// Bytes per output row: 3 per pixel, padded to a multiple of 4.
constexpr std::size_t BgrStride(std::uint32_t width) { return (std::size_t{width} * 24 + 31) / 32 * 4; }

// Size and resolution of the first usable image (or of the page limits.ifdOffset names). Runs the strips only when the height must be
// discovered, and then over a single row of memory.
Result ReadTiffInfo(std::span<std::uint8_t> data, ImageInfo& info, const Limits& limits = {});

// Decodes the first usable image into the raster from `allocate`, which is called once: before
// the strips are decoded when the height is known (rows are then converted strip by strip),
// after them otherwise. When the result is not Ok, the raster's contents are unspecified.
Result DecodeTiff(std::span<std::uint8_t> data, ImageInfo& info, const RasterAllocator& allocate,
                  const Limits& limits = {});

// Receives the decoded rows in bands, top to bottom: `count` rows of BgrStride(width) bytes from
// `rows`, valid only during the call. It may throw (a wk::exception gives its code as the result,
// std::bad_alloc NoMemory); the decode then stops.
using RowSink = std::function<void(const std::uint8_t* rows, std::uint32_t count, std::size_t stride)>;

// DecodeTiff without the raster: the same rows, handed to `sink` in bands of about 256 KB,
// so that a consumer that reduces them (a view smaller than the picture) never needs the whole
// picture at once. The same result as DecodeTiff for the same bytes; when it is not Ok the sink
// may have had some of the rows, never all of them.
Result DecodeTiffRows(std::span<std::uint8_t> data, ImageInfo& info, const RowSink& sink, const Limits& limits = {});

} // namespace wk::qzic::tiff
