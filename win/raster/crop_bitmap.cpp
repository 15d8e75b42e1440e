#include "win/raster/dib.h"

namespace wk::qzic {

CroppedBitmap CropBitmap(const CropState& state, HBITMAP bitmap) noexcept {
    CroppedBitmap result{{}, state.visibleRect};
    if (!state.cropped) return result;
    const ConstRasterView source = PixelsOf(bitmap);
    if (!source.Usable()) return result;
    const PixelSize whole{source.width, source.height};
    PixelSize size = whole;
    PixelRect rect;
    CropRectangle(state, size, rect);
    // Margins from inconsistent rectangles can point outside the bitmap: nothing to copy then.
    if (size == whole || !RectangleInside(rect, whole)) return result;
    DibSection cropped = CreateDib(size.width, size.height, 24, true);
    if (cropped && CopyRectangle(PixelsOf(cropped.handle()), source, rect)) result.bitmap = std::move(cropped.bitmap);
    return result;
}

} // namespace wk::qzic
