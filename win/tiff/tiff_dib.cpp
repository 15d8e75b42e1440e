/*
 * Runs the TIFF engine for Win32 callers and delivers pictures as DIB sections. The entry points
 * open a FaultScope, run their work inside GuardedTiffCall and turn any failure into a result
 * code. DecodeTiffImage lets the engine write into a section made by its allocate callback, while
 * DecodeTiffScaled measures first and then streams rows through a BandedResample. The finished
 * bitmap is moved to the caller only after success; until then a local owns it, so an early return
 * deletes it.
 */
#include "win/tiff/tiff_dib.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <span>

#include "base/exception.h"
#include "win/faults/fault_translator.h"
#include "win/raster/dib.h"
#include "formats/raster/bilinear_scale.h"
#include "formats/tiff/tiff_decoder.h"

namespace wk::qzic {
namespace {

constexpr std::uint32_t Code(tiff::Result r) { return static_cast<std::uint32_t>(r); }

// The engine catches its own failures; this catches what the wrapper itself may raise (a fault
// on a caller's output pointer arrives as wk::exception).
template <typename Work>
std::uint32_t GuardedTiffCall(Work&& work) noexcept {
    // The callers are noexcept, so an exception that got past these handlers would end the
    // process. A wk::exception keeps its own code; anything unrecognised is reported as
    // NoConverter.
    try {
        return work();
    } catch (const wk::exception& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return Code(tiff::Result::NoMemory);
    } catch (...) {
        return Code(tiff::Result::NoConverter);
    }
}

std::span<std::uint8_t> Bytes(std::uint8_t* data, std::uint64_t length) {
    return {data, static_cast<std::size_t>(length)};
}

// The pixels of a 24-bit DIB section of exactly this size; null for any other bitmap. Only
// decoded bitmaps, which are top-down, are handed in; GDI reports their height without the sign
// they were made with (Wine does), so either sign is taken.
std::uint8_t* ReusableBits(HBITMAP bitmap, std::uint32_t width, std::uint32_t height) {
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
    // returns the smaller BITMAP size, which rules that out.
    if (!bitmap || ::GetObjectW(bitmap, sizeof section, &section) != sizeof section) return nullptr;
    const BITMAPINFOHEADER& header = section.dsBmih;
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth != static_cast<LONG>(width) ||
        (header.biHeight != static_cast<LONG>(height) && header.biHeight != -static_cast<LONG>(height)))
        return nullptr;
    return static_cast<std::uint8_t*>(section.dsBm.bmBits);
}

// A cleared 24-bit top-down section of width × height: the spare when it is one of that size
// (taking over mapped pages spares a fresh section's page faults), else a new one. The spare is
// deleted either way.
DibSection SpareOrNewDib(UniqueBitmap* spare, std::int32_t width, std::int32_t height) {
    if (spare != nullptr) {
        // Moving the spare into this block empties the caller's handle. One that does not fit is
        // deleted when the block ends, before CreateDib runs, so the two bitmaps are not in memory
        // together.
        UniqueBitmap taken = std::move(*spare);
        if (std::uint8_t* bits = ReusableBits(taken.get(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
            // Clearing removes the previous picture from places the decoder may not write. Rows
            // are padded to four bytes: at width 5 the 15 bytes of pixels take 16.
            std::memset(bits, 0, static_cast<std::size_t>(DibStride(width, 24)) * static_cast<std::size_t>(height));
            return DibSection{std::move(taken), bits};
        }
    }
    return CreateDib(width, height, 24, true);
}

tiff::Limits PageLimits(std::uint32_t ifdOffset) {
    tiff::Limits limits;
    limits.ifdOffset = ifdOffset;
    return limits;
}

} // namespace

std::uint32_t GetTiffImageInfo(std::uint8_t* data, std::uint64_t length, std::uint32_t* size,
                               std::uint32_t* resolution, std::uint32_t ifdOffset) noexcept {
    // The scope must be alive for the whole guarded call, so that a fault inside it arrives as an
    // exception the handlers know.
    FaultScope faults;
    return GuardedTiffCall([&]() -> std::uint32_t {
        if (size == nullptr && resolution == nullptr) return 0;
        // A TIFF header alone takes 8 bytes, so data no longer than that can hold no image. The
        // outputs are left untouched in this case.
        if (data == nullptr || length <= 8) return Code(tiff::Result::NotTiff);
        // Cleared before the engine runs, so a failed read leaves zeros rather than the caller's
        // old values.
        if (size != nullptr) size[0] = size[1] = 0;
        if (resolution != nullptr) *resolution = 0;
        tiff::ImageInfo info;
        const tiff::Result result = tiff::ReadTiffInfo(Bytes(data, length), info, PageLimits(ifdOffset));
        if (result != tiff::Result::Ok) return Code(result);
        if (size != nullptr) {
            size[0] = info.width;
            size[1] = info.height;
        }
        if (resolution != nullptr) *resolution = info.dpi;
        return 0;
    });
}

std::uint32_t DecodeTiffImage(TiffBitmapFields* fields, std::uint8_t* data, std::uint64_t length,
                              std::uint32_t ifdOffset) noexcept {
    FaultScope faults;
    return GuardedTiffCall([&]() -> std::uint32_t {
        if (fields == nullptr || data == nullptr || length <= 8) return Code(tiff::Result::NotTiff);
        // The old bitmap goes before decoding starts, so it does not sit in memory beside the new
        // one, and after a failed decode the fields are empty. Calls refused by the check above
        // leave them as they were.
        fields->bitmap.reset();
        fields->width = fields->height = 0;
        fields->resolution = 0;

        DibSection dib;
        // The engine calls this once it knows the size. The section is kept in dib, outside the
        // callback, because it must outlive the engine's writes to the returned bits.
        const auto allocate = [&](std::uint32_t width, std::uint32_t height, std::size_t) -> std::uint8_t* {
            constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
            // DIB dimensions are signed 32-bit, so a larger size would turn negative in the casts
            // below.
            if (width > kMax || height > kMax) return nullptr;
            dib = SpareOrNewDib(fields->spare, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
            return dib.bits;
        };
        tiff::ImageInfo info;
        const tiff::Result result = tiff::DecodeTiff(Bytes(data, length), info, allocate, PageLimits(ifdOffset));
        if (result != tiff::Result::Ok) return Code(result); // the unfinished section goes with `dib`
        fields->bitmap = std::move(dib.bitmap);
        fields->width = static_cast<std::int32_t>(info.width);
        fields->height = static_cast<std::int32_t>(info.height);
        fields->resolution = info.dpi;
        return 0;
    });
}

std::uint32_t DecodeTiffScaled(UniqueBitmap& scaled, std::int32_t width, std::int32_t height, std::uint8_t* data,
                               std::uint64_t length, std::uint32_t ifdOffset, UniqueBitmap* spare) noexcept {
    FaultScope faults;
    return GuardedTiffCall([&]() -> std::uint32_t {
        scaled.reset();
        if (data == nullptr || length <= 8) return Code(tiff::Result::NotTiff);
        tiff::ImageInfo size;
        // The source size is needed to set up the scaler. A failure here, or in the two checks
        // that follow, returns before the spare is touched.
        const tiff::Result measured = tiff::ReadTiffInfo(Bytes(data, length), size, PageLimits(ifdOffset));
        if (measured != tiff::Result::Ok) return Code(measured);
        constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        if (size.width > kMax || size.height > kMax) return Code(tiff::Result::NoMemory);
        const PixelSize source{static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)};
        // Only reductions are handled: 2000 × 3000 to 200 × 300 goes on, while a target no smaller
        // in either direction ends with NoConverter.
        if (!BandedResample::Reduces({width, height}, source)) return Code(tiff::Result::NoConverter);
        DibSection display = SpareOrNewDib(spare, width, height);
        if (!display) return Code(tiff::Result::NoMemory);
        // The scaler writes straight into the pixels of display, which must therefore outlive it.
        BandedResample scaler(PixelsOf(display.bitmap.get()), source);
        const auto sink = [&](const std::uint8_t* rows, std::uint32_t count, std::size_t stride) {
            // The sink has no return value, so throwing is its way to stop the decoding when a
            // band is refused.
            if (!scaler.Feed({rows, source.width, static_cast<std::int32_t>(count), static_cast<std::ptrdiff_t>(stride)}))
                throw std::invalid_argument("a band the scaler refuses");
        };
        tiff::ImageInfo info;
        const tiff::Result result = tiff::DecodeTiffRows(Bytes(data, length), info, sink, PageLimits(ifdOffset));
        if (result != tiff::Result::Ok) return Code(result); // the unfinished section goes with `display`
        // The engine can report success after delivering fewer rows than the height promised. The
        // lower part of the result would then be unfinished, so it is dropped as malformed.
        if (scaler.RowsFed() != source.height) return Code(tiff::Result::Malformed);
        scaled = std::move(display.bitmap);
        return 0;
    });
}

} // namespace wk::qzic
