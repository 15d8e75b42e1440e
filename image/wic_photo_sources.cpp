#include "image/wic_photo_sources.h"

#include "image/pixel_format_table.h"
#include "image/wic_frame.h"
#include "formats/raster/icc_profile.h"

#include <array>
#include <utility>
#include <vector>

namespace wk::qzic {

namespace {

constexpr UINT ExifSrgb = 1; // Exif ColorSpace 1 (Exif 2.32, 4.6.5 A)

// Whether the source hands out a pixel. Components report a step they cannot do only when the
// pixels are asked for: Wine's flip-rotator accepts every option and fails at CopyPixels.
bool CopiesPixels(IWICBitmapSource* source) {
    const WICRect one{0, 0, 1, 1};
    std::array<BYTE, 16> pixel{}; // the widest published format has 128 bits per pixel
    return SUCCEEDED(source->CopyPixels(&one, static_cast<UINT>(pixel.size()), static_cast<UINT>(pixel.size()),
                                        pixel.data()));
}

bool IsCmyk(const GUID& format) {
    return format == GUID_WICPixelFormat32bppCMYK || format == GUID_WICPixelFormat64bppCMYK ||
           format == GUID_WICPixelFormat40bppCMYKAlpha || format == GUID_WICPixelFormat80bppCMYKAlpha;
}

// A profile that is sRGB needs no transform to sRGB.
bool DescribesSrgb(IWICColorContext* context, UINT bytes) {
    std::vector<BYTE> profile(bytes);
    UINT got = 0;
    return SUCCEEDED(context->GetProfileBytes(bytes, profile.data(), &got)) && got <= bytes &&
           IsSrgbProfile(ByteSpan(profile.data(), got));
}

// The first context of the frame that holds a profile other than sRGB.
ComPtr<IWICColorContext> EmbeddedProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
    UINT count = 0;
    if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) return {};
    std::vector<ComPtr<IWICColorContext>> owned(count);
    std::vector<IWICColorContext*> contexts(count);
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(factory->CreateColorContext(owned[i].put())) || !owned[i]) return {};
        contexts[i] = owned[i].get();
    }
    UINT got = 0;
    if (FAILED(frame->GetColorContexts(count, contexts.data(), &got))) return {};
    for (UINT i = 0; i < got && i < count; ++i) {
        WICColorContextType type{};
        UINT bytes = 0;
        if (SUCCEEDED(owned[i]->GetType(&type)) && type == WICColorContextProfile &&
            SUCCEEDED(owned[i]->GetProfileBytes(0, nullptr, &bytes)) && bytes > 0)
            return DescribesSrgb(owned[i].get(), bytes) ? ComPtr<IWICColorContext>{} : std::move(owned[i]);
    }
    return {};
}

} // namespace

std::optional<ColourManaged> ColourManagedFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
                                                const PixelSource& from, bool transparency) {
    if ((from.row >= pixel_row::FirstIndexed && from.row <= pixel_row::LastIndexed) || IsCmyk(from.format))
        return std::nullopt;
    const ComPtr<IWICColorContext> profile = EmbeddedProfile(factory, frame);
    if (!profile) return std::nullopt;
    ComPtr<IWICColorContext> srgb;
    if (FAILED(factory->CreateColorContext(srgb.put())) || !srgb || FAILED(srgb->InitializeFromExifColorSpace(ExifSrgb)))
        return std::nullopt;

    ColourManaged managed;
    managed.format = transparency ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    managed.row = transparency ? pixel_row::Bgra32 : pixel_row::Bgr24;
    // The transform reads and writes one format; a frame of another goes through a converter.
    IWICBitmapSource* input = from.source;
    if (from.format != managed.format) {
        Conversion conversion = ConvertFrame(factory, from.source, from.format, managed.format);
        if (FAILED(conversion.initialized)) return std::nullopt;
        managed.keep = std::move(conversion.converter);
        input = managed.keep.get();
    }
    if (FAILED(factory->CreateColorTransformer(managed.transform.put())) || !managed.transform ||
        FAILED(managed.transform->Initialize(input, profile.get(), srgb.get(), managed.format)) ||
        !CopiesPixels(managed.transform.get()))
        return std::nullopt;
    return managed;
}

ComPtr<IWICBitmapFlipRotator> TurnedUpright(IWICImagingFactory* factory, IWICBitmapSource* source,
                                            std::uint16_t orientation) {
    // Rotations come before the flip, clockwise (the component's order).
    static constexpr int Options[9] = {
        WICBitmapTransformRotate0,
        WICBitmapTransformRotate0,
        WICBitmapTransformFlipHorizontal,
        WICBitmapTransformRotate180,
        WICBitmapTransformFlipVertical,
        WICBitmapTransformRotate90 | WICBitmapTransformFlipHorizontal,
        WICBitmapTransformRotate90,
        WICBitmapTransformRotate270 | WICBitmapTransformFlipHorizontal,
        WICBitmapTransformRotate270,
    };
    if (orientation < 2 || orientation > 8) return {};
    ComPtr<IWICBitmapFlipRotator> rotator;
    if (FAILED(factory->CreateBitmapFlipRotator(rotator.put())) || !rotator ||
        FAILED(rotator->Initialize(source, static_cast<WICBitmapTransformOptions>(Options[orientation]))) ||
        !CopiesPixels(rotator.get()))
        return {};
    return rotator;
}

} // namespace wk::qzic
