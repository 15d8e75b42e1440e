#include "image/decoded_bitmap.h"
#include "image/image_fields.h"

#include "base/exception.h"
#include "formats/tiff/tiff_result.h"
#include "formats/raster/bilinear_scale.h"
#include "image/content_caches.h"
#include "image/decoded_budget.h"
#include "image/format_key.h"
#include "image/image_content.h"
#include "image/pages.h"
#include "image/wic_decode.h"
#include "win/tiff/tiff_dib.h"

#include <new>

namespace wk::qzic {

namespace {

bool OwnTiff(const ImageContent& image) noexcept {
    return Fields(image).imageKey.format == FormatTiff && (Fields(image).flags & image_state::OwnTiffDecoded);
}

void ThrowTiffResult(std::uint32_t result) {
    // The decoder's own number for running out of memory carries no class; the caller's handler
    // reports memory with its own code, as for every other allocation.
    if (result == static_cast<std::uint32_t>(tiff::Result::NoMemory)) throw std::bad_alloc();
    if (result != 0) ThrowError(result);
}

// The page was measured when it was taken: a decode that fails must leave its measure alone.
void DecodeOwnTiff(ImageContent& image) {
    RasterPart& raster = Fields(image).raster;
    UniqueBitmap bitmap;
    std::int32_t width = 0, height = 0;
    std::uint32_t resolution = 0;
    TiffBitmapFields fields{bitmap, width, height, resolution};
    ThrowTiffResult(DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size(), ShownIfd(raster)));
    raster.decoded.Adopt(std::move(bitmap));
}

// The own decoder's rows straight into the scaler: only a complete display bitmap is returned.
UniqueBitmap DecodeOwnTiffToSize(ImageContent& image, std::int32_t width, std::int32_t height) {
    RasterPart& raster = Fields(image).raster;
    UniqueBitmap scaled;
    ThrowTiffResult(DecodeTiffScaled(scaled, width, height, raster.encoded.data(), raster.encoded.size(), ShownIfd(raster)));
    return scaled;
}

void Build(ImageContent& image) {
    CountDecode();
    if (OwnTiff(image))
        DecodeOwnTiff(image);
    else
        DecodeToBitmap(image);
}

DecodedShown ShownAs(const RasterPart& raster, SIZE shown) noexcept {
    const std::int64_t pixels = std::int64_t{raster.width} * raster.height;
    return std::int64_t{shown.cx} * shown.cy >= pixels ? DecodedShown::NoSmaller
                                                       : DecodedShown::Smaller;
}

} // namespace

HBITMAP DecodeToDisplay(ImageContent& image, SIZE shown, DisplayBefore before) {
    const RasterPart& raster = image.raster();
    if (raster.decoded || raster.encoded.empty()) return nullptr;
    if (shown.cx < 1 || shown.cy < 1 ||
        !BandedResample::Reduces({shown.cx, shown.cy}, {raster.width, raster.height}))
        return nullptr;
    // The budget's measure of the full-size bitmap: 24-bit rows padded to four bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(raster.width) * 3 + 3) & ~std::uint64_t{3};
    if (before == DisplayBefore::AtAnotherSize && rowBytes * static_cast<std::uint64_t>(raster.height) <= DecodedBudgetNow().limit)
        return nullptr;
    UniqueBitmap scaled =
        OwnTiff(image) ? DecodeOwnTiffToSize(image, shown.cx, shown.cy) : DecodeToSize(image, shown.cx, shown.cy);
    if (!scaled) return nullptr;
    CountDecode();
    return KeepDisplayBitmap(image, std::move(scaled), shown.cx, shown.cy);
}

DecodedBitmapUse::DecodedBitmapUse(ImageContent& image, DecodedKeep keep, DecodedShown shown)
    : slot_(Fields(image).raster.decoded) {
    // Held before it is built: a bitmap adopted over the budget must survive until it is drawn.
    slot_.Hold(shown);
    try {
        if (!slot_) {
            dropAtEnd_ = keep == DecodedKeep::ThisUse;
            Build(image);
        }
    } catch (...) {
        slot_.Release(false);
        throw;
    }
}

DecodedBitmapUse::DecodedBitmapUse(ImageContent& image, DecodedKeep keep)
    : DecodedBitmapUse(image, keep, DecodedShown::Unchanged) {}

DecodedBitmapUse::DecodedBitmapUse(ImageContent& image, SIZE shown)
    : DecodedBitmapUse(image, DecodedKeep::Cached, ShownAs(Fields(image).raster, shown)) {}

DecodedBitmapUse::~DecodedBitmapUse() { slot_.Release(dropAtEnd_); }

} // namespace wk::qzic
