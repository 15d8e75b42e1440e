#include "control/paint_decode.h"

#include "base/exception.h"
#include "control/image_control.h"
#include "win/tiff/tiff_dib.h"
#include "image/format_key.h"
#include "image/wic_decode.h"


namespace wk::qzic {

namespace {

// The TIFF decoder writes straight into a new DIB section; it drops the held bitmap first, so
// that a failure leaves no stale pixels behind.
void DecodeOwnTiff(ImageControl& control) {
    RasterPart& raster = control.image.raster;
    TiffBitmapFields fields{raster.decoded, raster.width, raster.height, raster.resolution};
    if (const std::uint32_t result = DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size()))
        ThrowError(result);
}

} // namespace

void BuildDecodedBitmap(ImageControl& control) {
    if (control.image.raster.decoded) return;
    if (control.image.imageKey.format == FormatTiff && (control.image.flags & image_state::OwnTiffDecoded))
        DecodeOwnTiff(control);
    else
        DecodeToBitmap(control.image);
}

TemporaryDecodedBitmap::TemporaryDecodedBitmap(ImageControl& control)
    : control_(control), built_(!control.image.raster.decoded) {
    BuildDecodedBitmap(control);
}

TemporaryDecodedBitmap::~TemporaryDecodedBitmap() {
    if (built_) control_.image.raster.decoded.reset();
}

} // namespace wk::qzic
