/*
 * Keeps the display bitmap, its target size and the DisplayUnseen flag in step, and decides which
 * caches may go when a control is hidden.
 */
#include "image/content_caches.h"

#include "image/image_fields.h"

namespace wk::qzic {

void DropDecodedBitmap(ImageContent& image) noexcept { Fields(image).raster.decoded.reset(); }

void DropDisplayBitmap(ImageContent& image) noexcept { SurrenderDisplayBitmap(image).reset(); }

// The size is zeroed with the handover, so it cannot describe a bitmap the picture no longer owns.
UniqueBitmap SurrenderDisplayBitmap(ImageContent& image) noexcept {
    RasterPart& raster = Fields(image).raster;
    raster.displayWidth = raster.displayHeight = 0;
    MarkDisplaySeen(image);
    return std::move(raster.display);
}

HBITMAP KeepDisplayBitmap(ImageContent& image, UniqueBitmap scaled, std::int32_t width,
                          std::int32_t height) noexcept {
    RasterPart& raster = Fields(image).raster;
    MarkDisplaySeen(image);
    raster.display = std::move(scaled);
    if (raster.display) {
        raster.displayWidth = width;
        raster.displayHeight = height;
    }
    return raster.display.get();
}

void KeepLoadedView(ImageContent& image, UniqueBitmap view, std::int32_t width, std::int32_t height) noexcept {
    // The flag is set afterwards because KeepDisplayBitmap clears it, and only when there is a
    // bitmap to show.
    if (KeepDisplayBitmap(image, std::move(view), width, height)) Fields(image).flags |= image_state::DisplayUnseen;
}

void MarkDisplaySeen(ImageContent& image) noexcept { Fields(image).flags &= ~image_state::DisplayUnseen; }

void KeepRenderingSize(ImageContent& image, SIZE size, std::uint32_t resolution) noexcept {
    RasterPart& raster = Fields(image).raster;
    // Encoded bytes have a size of their own, which a rendering must not overwrite.
    if (!raster.encoded.empty()) return;
    raster.width = size.cx;
    raster.height = size.cy;
    raster.resolution = resolution;
}

void DropHiddenCaches(ImageContent& image) {
    const RasterPart& raster = image.raster();
    if (image.HasVectorData() && !raster.encoded.empty()) DropVectorPicture(image);
    DropDecodedBitmap(image);
    // Areas are compared in 64 bits: 50000 × 50000 is 2,500,000,000, too large for a signed 32-bit
    // product.
    if (std::int64_t{raster.displayWidth} * raster.displayHeight >= std::int64_t{raster.width} * raster.height)
        DropDisplayBitmap(image);
}

} // namespace wk::qzic
