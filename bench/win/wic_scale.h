#pragma once
// The imaging component's own way of showing a picture to fit, which the benchmarks under Wine
// race: a source scaled with the Fant filter, converted to 24bppBGR, copied into the canvas.
#include <windows.h>
#include <wincodec.h>

#include "bench/win/window_bench.h"

namespace bench {

// False where the converter cannot reach 24bppBGR from the scaled format (Wine's refuses indexed
// and bilevel sources: the caller goes through 32bppBGRA first).
inline bool ScaleIntoCanvas(IWICImagingFactory* factory, IWICBitmapSource* source, SIZE size, const Canvas& canvas) {
    Com<IWICBitmapScaler> scaler;
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
        FAILED(scaler->Initialize(source, static_cast<UINT>(size.cx), static_cast<UINT>(size.cy),
                                  WICBitmapInterpolationModeFant)) ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(scaler, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        Die("no scaler or converter");
    const WICRect rect{0, 0, size.cx, size.cy};
    return SUCCEEDED(converter->CopyPixels(&rect, Canvas::stride, Canvas::stride * kHeight, canvas.bits()));
}

} // namespace bench
