#include "image/decoded_bitmap.h"

#include "base/exception.h"
#include "image/format_key.h"
#include "image/image_content.h"
#include "image/wic_decode.h"
#include "win/tiff/tiff_dib.h"

namespace wk::qzic {

namespace {

void DecodeOwnTiff(ImageContent& image) {
    RasterPart& raster = image.raster;
    UniqueGdiObject bitmap;
    TiffBitmapFields fields{bitmap, raster.width, raster.height, raster.resolution};
    if (const std::uint32_t result = DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size()))
        ThrowError(result);
    raster.decoded.Adopt(std::move(bitmap));
}

void Build(ImageContent& image) {
    if (image.imageKey.format == FormatTiff && (image.flags & image_state::OwnTiffDecoded))
        DecodeOwnTiff(image);
    else
        DecodeToBitmap(image);
}

} // namespace

DecodedBitmap::~DecodedBitmap() { reset(); }

DecodedBitmap::operator bool() const noexcept { return static_cast<bool>(bitmap_); }

void DecodedBitmap::Adopt(UniqueGdiObject bitmap) noexcept { bitmap_ = std::move(bitmap); }

void DecodedBitmap::reset() noexcept { bitmap_.reset(); }

DecodedBitmapUse::DecodedBitmapUse(ImageContent& image, DecodedKeep keep)
    : slot_(image.raster.decoded), dropAtEnd_(keep == DecodedKeep::ThisUse && !slot_) {
    if (!slot_) Build(image);
}

DecodedBitmapUse::~DecodedBitmapUse() {
    if (dropAtEnd_) slot_.reset();
}

} // namespace wk::qzic
