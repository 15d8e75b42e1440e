// Reading the first frame's properties at load time: no pixels are decoded here, only the
// header, the frame's properties and, for palettes with alpha, the palette.
#include "image/image_content.h"
#include "image/image_fields.h"
#include "image/codec_lists.h"
#include "image/content_caches.h"
#include "image/format_table.h"
#include "image/pixel_compositing.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"
#include "base/error_codes.h"
#include "image/wic_frame.h"
#include "image/wic_gif_frames.h"
#include "image/wic_metadata_rules.h"
#include "formats/raster/orientation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace wk::qzic {

namespace {

constexpr std::uint32_t DecodeStateBits = image_state::DecodeFailure | image_state::DecodeReported;
constexpr std::uint32_t MaxResolution = 10000;
constexpr std::uint32_t DefaultResolution = 96;

// The decoder the picture's format names: the current codec's container and vendor for a
// codec-only format, the table's container from Microsoft for a built-in one. Null when there
// is no such choice or it cannot read the stream.
ComPtr<IWICBitmapDecoder> NamedDecoder(IWICImagingFactory* factory, const ImageContent& image, IWICStream* stream) {
    const std::uint32_t n = Fields(image).imageKey.format;
    GUID container{}, vendor = GUID_VendorMicrosoft;
    if (n > BuiltInFormatCount) {
        container = Fields(image).currentCodec.container;
        vendor = Fields(image).currentCodec.vendor;
    } else if (!ContainerOf(n, container)) {
        return {};
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(container, &vendor, decoder.put())) || !decoder) return {};
    if (FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand))) return {};
    return decoder;
}

// Any decoder that reads the stream; its codec becomes the picture's format.
ComPtr<IWICBitmapDecoder> FoundDecoder(IWICImagingFactory* factory, ImageContent& image, IWICStream* stream) {
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IWICBitmapDecoder> decoder;
    ExpectInterface(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, decoder.put()),
                    decoder, codes::WicDecoder);
    CodecInfo codec;
    const FormatKey key = DecoderOfDecoder(decoder.get(), codec);
    Fields(image).currentCodec = std::move(codec);
    SetImageFormat(image, key);
    return decoder;
}

// The palette when it has alpha: its entries replace the raster part's palette.
bool ReadAlphaPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, RasterPart& raster) {
    ComPtr<IWICPalette> palette;
    BOOL hasAlpha = FALSE;
    if (FAILED(factory->CreatePalette(palette.put())) || !palette || FAILED(frame->CopyPalette(palette.get())) ||
        FAILED(palette->HasAlpha(&hasAlpha)) || !hasAlpha)
        return false;
    UINT count = 0, filled = 0;
    bool read = SUCCEEDED(palette->GetColorCount(&count));
    if (read) {
        raster.palette = std::make_shared<std::uint32_t[]>(count);
        raster.paletteAllocated = raster.paletteCount = count;
        read = SUCCEEDED(palette->GetColors(count, reinterpret_cast<WICColor*>(raster.palette.get()), &filled));
    }
    if (!read) {
        raster.palette.reset();
        raster.paletteAllocated = raster.paletteCount = 0;
        return false;
    }
    raster.paletteCount = std::min(filled, count);
    return true;
}

// What the component says about a pixel format; nothing where it cannot tell.
struct FormatFacts {
    std::optional<bool> transparency;
    bool sixteenBitChannels = false;
};

FormatFacts AskComponent(IWICImagingFactory* factory, const GUID& format) {
    ComPtr<IWICComponentInfo> info;
    ComPtr<IWICPixelFormatInfo2> formatInfo;
    if (FAILED(factory->CreateComponentInfo(format, info.put())) || !info || FAILED(info.As(formatInfo)) ||
        !formatInfo)
        return {};
    FormatFacts facts;
    BOOL supports = FALSE;
    if (SUCCEEDED(formatInfo->SupportsTransparency(&supports))) facts.transparency = supports != FALSE;
    UINT bits = 0, channels = 0;
    if (SUCCEEDED(formatInfo->GetBitsPerPixel(&bits)) && SUCCEEDED(formatInfo->GetChannelCount(&channels)) &&
        channels != 0)
        facts.sixteenBitChannels = bits / channels >= 16;
    return facts;
}

// Whether the frame may hold transparent pixels: the component's word on the pixel format,
// the table's alpha flag when it gives none, and a palette with alpha.
bool ReadTransparency(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const FormatFacts& facts,
                      std::int32_t row, RasterPart& raster) {
    if (facts.transparency ? *facts.transparency : PixelFormatHasAlpha(row)) return true;
    return ReadAlphaPalette(factory, frame, raster);
}

void CompositePalette(RasterPart& raster) {
    const Rgb8 background = CompositingBackground(raster.background);
    for (std::uint32_t i = 0; i < raster.paletteCount; ++i)
        raster.palette[i] = CompositeEntry(raster.palette[i], background);
}

std::uint32_t StoredResolution(double dpi) {
    const double r = std::trunc(dpi + 0.5);
    return r >= 1 && r <= MaxResolution ? static_cast<std::uint32_t>(r) : DefaultResolution;
}

ByteSpan AsBytes(const void* data, std::uint64_t size) {
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

// When the window shows the picture smaller than it is, the frame just measured is read into that
// view at once, as a TIFF's trial decode is: the first paint is then a blit, and the component
// opens the frame once instead of twice (Wine's PNG and JPEG decoders decode the whole frame as
// it is opened). A picture that needs the whole frame is left to the paint, and so is a read that
// fails: the paint reads the frame again and reports what it finds, as it would without this.
void ReadView(ImageContent& image, IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
              const PictureWindow& window) {
    const RasterPart& raster = Fields(image).raster;
    const SIZE view = ReducedView(window, static_cast<std::uint32_t>(raster.width),
                                  static_cast<std::uint32_t>(raster.height), raster.resolution);
    if (view.cx < 1) return;
    UniqueBitmap shown;
    try {
        shown = ReduceFrame(factory, frame, image, view.cx, view.cy);
    } catch (const wk::exception&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    if (shown) KeepLoadedView(image, std::move(shown), view.cx, view.cy);
}

} // namespace

void ReadFrameProperties(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t frameIndex,
                         const PictureWindow* window) {
    Fields(image).flags &= ~DecodeStateBits;
    if (!data || size == 0) ThrowError(codes::WicNoBytes);
    WicSession session;
    IWICImagingFactory* factory = DecodingFactory(session);
    const auto stream = MemoryStream(factory, data, size);
    auto decoder = NamedDecoder(factory, image, stream.get());
    if (!decoder) decoder = FoundDecoder(factory, image, stream.get());

    UINT frameCount = 0;
    ThrowIfFailed(decoder->GetFrameCount(&frameCount), WicDirection::Decode, codes::WicFrameCount);
    ComPtr<IWICBitmapFrameDecode> frame;
    ExpectInterface(decoder->GetFrame(frameIndex, frame.put()), frame, codes::WicFrame);
    double dpiX = 0, dpiY = 0;
    UINT width = 0, height = 0;
    GUID format{};
    HRESULT hr = frame->GetResolution(&dpiX, &dpiY);
    if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr)) hr = frame->GetPixelFormat(&format);
    ThrowIfFailed(hr, WicDirection::Decode, codes::WicFrameProperties);
    const std::int32_t row = PixelFormatIndex(format);

    RasterPart& raster = Fields(image).raster;
    const std::uint32_t n = Fields(image).imageKey.format;
    const FormatFacts facts = AskComponent(factory, format);
    raster.transparency = ReadTransparency(factory, frame.get(), facts, row, raster) ? 1 : 0;
    if (raster.transparency) {
        if (n == FormatPng) ApplyPngBackground(MetadataReader(frame.get()).get(), facts.sixteenBitChannels, raster);
        CompositePalette(raster);
    }
    if (n == FormatJpeg && row == pixel_row::Cmyk32 && HoldsInvertedCmyk(MetadataReader(frame.get()).get()))
        raster.invertedCmyk = true;

    // The picture is measured as it will be shown: a photo turned upright has its stored width as
    // its height, and its stored horizontal resolution as its vertical one.
    raster.orientation = Fields(image).photo.orientation
                             ? ExifOrientation(MetadataReader(frame.get()).get(), n, AsBytes(data, size))
                             : 1;
    if (SwapsAxes(raster.orientation)) {
        std::swap(width, height);
        std::swap(dpiX, dpiY);
    }
    raster.pixelFormat = format;
    raster.pixelFormatIndex = row;
    raster.frameCount = frameCount;
    raster.width = static_cast<std::int32_t>(width);
    raster.height = static_cast<std::int32_t>(height);
    // The frames of an animated GIF are shown on its logical screen, each over the ones before.
    if (n == FormatGif && frameCount > 1)
        if (const auto screen = ReadGifScreen(factory, decoder.get())) {
            raster.width = screen->width;
            raster.height = screen->height;
        }
    raster.resolution = StoredResolution(n == FormatTiff ? dpiX : dpiY);
    if (window) ReadView(image, factory, frame.get(), *window);
}

} // namespace wk::qzic
