#include "control/paint_decode.h"

#include "control/exception.h"
#include "control/image_control.h"
#include "formats/raster/dib.h"
#include "formats/tiff/tiff_decoder.h"
#include "image/format_key.h"
#include "image/wic_decode.h"

#include <span>

namespace wk::qzic {

namespace {

// The TIFF decoder writes straight into a new DIB section. The held bitmap goes first, as the
// decoder's DLL entry has it, so that a failure leaves no stale pixels behind.
void DecodeOwnTiff(ImageControl& control) {
    RasterPart& raster = control.image.raster;
    raster.decoded.reset();
    raster.width = raster.height = 0;
    raster.resolution = 0;
    DibSection target;
    const auto allocate = [&](std::uint32_t width, std::uint32_t height, std::size_t) -> std::uint8_t* {
        target = CreateDib(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24, true);
        return target.bits;
    };
    std::span<std::uint8_t> bytes(raster.encoded.data(), static_cast<std::size_t>(raster.encoded.size()));
    tiff::ImageInfo info;
    if (const tiff::Result result = tiff::DecodeTiff(bytes, info, allocate); result != tiff::Result::Ok)
        ThrowError(static_cast<std::uint32_t>(result));
    raster.decoded = std::move(target.bitmap);
    raster.width = static_cast<std::int32_t>(info.width);
    raster.height = static_cast<std::int32_t>(info.height);
    raster.resolution = info.dpi;
}

} // namespace

void BuildDecodedBitmap(ImageControl& control) {
    if (control.image.raster.decoded) return;
    if (control.image.imageKey.format == FormatTiff && (control.stateFlags & image_state::OwnTiffDecoded))
        DecodeOwnTiff(control);
    else
        DecodeToBitmap(control);
}

TemporaryDecodedBitmap::TemporaryDecodedBitmap(ImageControl& control)
    : control_(control), built_(!control.image.raster.decoded) {
    BuildDecodedBitmap(control);
}

TemporaryDecodedBitmap::~TemporaryDecodedBitmap() {
    if (built_) control_.image.raster.decoded.reset();
}

} // namespace wk::qzic
