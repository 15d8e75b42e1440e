#include "formats/raster/area_reduce.h"
#include "formats/raster/bilinear_scale.h"
#include "win/raster/dib.h"
#include "win/raster/dib_section_info.h"

namespace wk::qzic {

UniqueBitmap ResampleBitmap(HBITMAP source, std::int32_t width, std::int32_t height) {
    const std::optional<BITMAP> record = DescribeBitmap(source);
    if (!record || !record->bmBits) return {};
    DibSection target = CreateDib(width, height, 24, true);
    if (!target) return {};
    // A source of another bit count leaves the new section zero-filled.
    // A scaler without its working memory would hand back a black picture as if it were this one.
    if (!Resample(PixelsOf(target.handle()), PixelsOf(source))) throw std::bad_alloc();
    return std::move(target.bitmap);
}

void AreaAverageReduce(HBITMAP target, HBITMAP source) noexcept {
    AreaAverageReduce(PixelsOf(target), PixelsOf(source));
}

void BilinearScale(HBITMAP target, HBITMAP source) noexcept { BilinearScale(PixelsOf(target), PixelsOf(source)); }

} // namespace wk::qzic
