// Reading the first frame's properties at load time: no pixels are decoded here, only the
// header, the frame's properties and, for palettes with alpha, the palette.
#include "control/image_control.h"
#include "image/codec_lists.h"
#include "image/format_table.h"
#include "image/pixel_compositing.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"
#include "image/wic_decode_codes.h"
#include "image/wic_frame.h"

#include <cmath>

namespace wk::qzic {

namespace {

constexpr std::uint32_t DecodeStateBits = state::DecodeFailure | state::DecodeReported;
constexpr std::uint32_t MaxResolution = 10000;
constexpr std::uint32_t DefaultResolution = 96;

// The decoder the picture's format names: the current codec's container and vendor for a
// codec-only format, the table's container from Microsoft for a built-in one. Null when there
// is no such choice or it cannot read the stream.
ComPtr<IWICBitmapDecoder> NamedDecoder(IWICImagingFactory* factory, const ImageControl& control, IWICStream* stream) {
    const ImageContent& image = control.image;
    const std::uint32_t n = image.imageKey.format;
    GUID container{}, vendor = GUID_VendorMicrosoft;
    if (n > BuiltInFormatCount) {
        container = image.currentCodec.container;
        vendor = image.currentCodec.vendor;
    } else if (!ContainerOf(n, container)) {
        return {};
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(container, &vendor, decoder.put())) || !decoder) return {};
    if (FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand))) return {};
    return decoder;
}

// Any decoder that reads the stream; its codec becomes the picture's format.
ComPtr<IWICBitmapDecoder> FoundDecoder(IWICImagingFactory* factory, ImageControl& control, IWICStream* stream) {
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IWICBitmapDecoder> decoder;
    ExpectInterface(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, decoder.put()),
                    decoder, codes::WicDecoder);
    CodecInfo codec;
    const FormatKey key = DecoderOfDecoder(decoder.get(), codec);
    control.image.currentCodec = std::move(codec);
    SetImageFormat(control, key);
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

// Whether the frame may hold transparent pixels: the component's word on the pixel format,
// the table's alpha flag when it gives none, and a palette with alpha.
bool ReadTransparency(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format,
                      std::int32_t row, RasterPart& raster) {
    ComPtr<IWICComponentInfo> info;
    ComPtr<IWICPixelFormatInfo2> formatInfo;
    BOOL supports = FALSE;
    const bool answered = SUCCEEDED(factory->CreateComponentInfo(format, info.put())) && info &&
                          SUCCEEDED(info.As(formatInfo)) && formatInfo &&
                          SUCCEEDED(formatInfo->SupportsTransparency(&supports));
    if (answered ? supports : PixelFormatHasAlpha(row)) return true;
    return ReadAlphaPalette(factory, frame, raster);
}

Rgb8 ToRgb8(const BackgroundColor& colour) {
    return {static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
            static_cast<std::uint8_t>(colour.blue)};
}

// PNG's bKGD chunk (PNG 1.2, 4.2.1.1): a palette index, or 16-bit samples taken as they are.
void ReadPngBackground(IWICMetadataQueryReader* reader, RasterPart& raster) {
    const MetadataValue value(reader, L"/bKGD/BackgroundColor");
    const PROPVARIANT& v = value.get();
    if (v.vt == VT_UI1 || v.vt == VT_UI2) {
        const std::uint32_t index = v.vt == VT_UI1 ? v.bVal : v.uiVal;
        if (index >= raster.paletteCount) return;
        const std::uint32_t entry = raster.palette[index];
        raster.background = {entry >> 16 & 0xFF, entry >> 8 & 0xFF, entry & 0xFF};
    } else if (v.vt == (VT_VECTOR | VT_UI2) && v.caui.cElems > 2) {
        raster.background = {v.caui.pElems[0], v.caui.pElems[1], v.caui.pElems[2]};
    }
}

void CompositePalette(RasterPart& raster) {
    const Rgb8 background = ToRgb8(raster.background);
    for (std::uint32_t i = 0; i < raster.paletteCount; ++i)
        raster.palette[i] = CompositeEntry(raster.palette[i], background);
}

bool IsNestedReader(IWICMetadataQueryReader* reader, const wchar_t* name) {
    return MetadataValue(reader, name).get().vt == VT_UNKNOWN;
}

// A CMYK JPEG with neither a JFIF (APP0) nor a Photoshop (APP13) segment holds inverted samples.
bool HoldsInvertedCmyk(IWICBitmapFrameDecode* frame) {
    const auto reader = MetadataReader(frame);
    return !IsNestedReader(reader.get(), L"/app0") && !IsNestedReader(reader.get(), L"/app13");
}

std::uint32_t StoredResolution(double dpi) {
    const double r = std::trunc(dpi + 0.5);
    return r >= 1 && r <= MaxResolution ? static_cast<std::uint32_t>(r) : DefaultResolution;
}

} // namespace

void ReadFrameProperties(ImageControl& control, const void* data, std::uint64_t size) {
    control.stateFlags &= ~DecodeStateBits;
    if (!data || size == 0) ThrowError(codes::WicNoBytes);
    WicSession session;
    IWICImagingFactory* factory = DecodingFactory(session);
    const auto stream = MemoryStream(factory, data, size);
    auto decoder = NamedDecoder(factory, control, stream.get());
    if (!decoder) decoder = FoundDecoder(factory, control, stream.get());

    UINT frameCount = 0;
    ThrowIfFailed(decoder->GetFrameCount(&frameCount), WicDirection::Decode, codes::WicFrameCount);
    ComPtr<IWICBitmapFrameDecode> frame;
    ExpectInterface(decoder->GetFrame(0, frame.put()), frame, codes::WicFrame);
    double dpiX = 0, dpiY = 0;
    UINT width = 0, height = 0;
    GUID format{};
    HRESULT hr = frame->GetResolution(&dpiX, &dpiY);
    if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr)) hr = frame->GetPixelFormat(&format);
    ThrowIfFailed(hr, WicDirection::Decode, codes::WicFrameProperties);
    const std::int32_t row = PixelFormatIndex(format);

    RasterPart& raster = control.image.raster;
    const std::uint32_t n = control.image.imageKey.format;
    raster.transparency = ReadTransparency(factory, frame.get(), format, row, raster) ? 1 : 0;
    if (raster.transparency) {
        if (n == FormatPng) ReadPngBackground(MetadataReader(frame.get()).get(), raster);
        CompositePalette(raster);
    }
    if (n == FormatJpeg && row == pixel_row::Cmyk32 && HoldsInvertedCmyk(frame.get())) raster.invertedCmyk = true;

    raster.pixelFormat = format;
    raster.pixelFormatIndex = row;
    raster.frameCount = frameCount;
    raster.width = static_cast<std::int32_t>(width);
    raster.height = static_cast<std::int32_t>(height);
    raster.resolution = StoredResolution(n == FormatTiff ? dpiX : dpiY);
}

} // namespace wk::qzic
