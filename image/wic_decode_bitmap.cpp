// Decoding frame 0 into the 24-bit DIB section that painting and saving work from.
#include "image/image_content.h"
#include "image/image_fields.h"
#include "win/raster/dib.h"
#include "image/pixel_compositing.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"
#include "base/error_codes.h"
#include "image/wic_frame.h"
#include "image/wic_metadata_rules.h"

#include "formats/raster/bilinear_scale.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace wk::qzic {

namespace {

struct DecodeTarget {
    IWICImagingFactory* factory;
    IWICBitmapFrameDecode* frame;
    const RasterPart& raster;
    BgrRows dib;
    std::uint32_t dibBytes; // stride × height, as CopyPixels takes it
};

// Palette indices of 1, 2, 4 or 8 bits drawn with the palette composited at load.
bool ExpandIndexedFrame(const DecodeTarget& t, std::int32_t bits) {
    const RasterPart& raster = t.raster;
    if (raster.paletteCount == 0 || !raster.palette) return false;
    const auto stride = FrameStride(raster.width, raster.height, static_cast<std::uint64_t>(bits));
    if (!stride) return false;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(raster.height));
    if (FAILED(t.frame->CopyPixels(nullptr, *stride, static_cast<UINT>(indices.size()), indices.data())))
        return false;
    ExpandIndices(indices, *stride, bits, {raster.palette.get(), raster.paletteCount}, t.dib);
    return true;
}

// Transparent pixels composited over the background colour; false lets the next rule try.
bool CompositeTransparentFrame(const DecodeTarget& t) {
    const RasterPart& raster = t.raster;
    if (raster.width < 1 || raster.height < 1) return false;
    const std::int32_t row = raster.pixelFormatIndex;
    if (row >= pixel_row::FirstIndexed && row <= pixel_row::LastIndexed)
        return ExpandIndexedFrame(t, 1 << (row - pixel_row::FirstIndexed));
    const auto bgra = ReadAsBgra(t.factory, t.frame, raster.pixelFormat, raster.width, raster.height);
    if (!bgra) return false;
    CompositeBgra(*bgra, CompositingBackground(raster.background), t.dib);
    return true;
}

void DecodeInvertedCmyk(const DecodeTarget& t) {
    const RasterPart& raster = t.raster;
    const auto stride = FrameStride(raster.width, raster.height, 32);
    if (!stride) ThrowError(codes::WicCopyPixels);
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(raster.height));
    ThrowIfFailed(t.frame->CopyPixels(nullptr, *stride, static_cast<UINT>(cmyk.size()), cmyk.data()),
                  WicDirection::Decode, codes::WicCopyPixels);
    InvertedCmykToBgr(cmyk, t.dib);
}

HRESULT CopyInto(IWICBitmapSource* source, const DecodeTarget& t) {
    return source->CopyPixels(nullptr, static_cast<UINT>(t.dib.stride), t.dibBytes, t.dib.bits);
}

// The imaging component refuses some direct conversions to 24bppBGR (from indexed and 48-bit
// formats, among others) that it makes to 32bppBGRA; the colour channels of that are the picture.
bool DecodeThroughBgra(const DecodeTarget& t) {
    const RasterPart& raster = t.raster;
    const auto bgra = ReadAsBgra(t.factory, t.frame, raster.pixelFormat, raster.width, raster.height);
    if (!bgra) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(raster.width) * 4;
    for (std::int32_t y = 0; y < raster.height; ++y) {
        const std::uint8_t* in = bgra->data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = t.dib.bits + static_cast<std::size_t>(y) * t.dib.stride;
        for (std::int32_t x = 0; x < raster.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return true;
}

void DecodeConverted(const DecodeTarget& t) {
    const Conversion c = ConvertFrame(t.factory, t.frame, t.raster.pixelFormat, GUID_WICPixelFormat24bppBGR);
    ThrowIfFailed(c.created, WicDirection::Decode, codes::WicConverter);
    HRESULT copied = E_FAIL;
    if (SUCCEEDED(c.initialized)) copied = CopyInto(c.converter.get(), t);
    const bool refused = FAILED(c.convertible) || c.initialized == WINCODEC_ERR_UNSUPPORTEDOPERATION ||
                         copied == WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (refused) {
        if (!DecodeThroughBgra(t)) ThrowError(codes::WicCannotConvert);
        return;
    }
    ThrowIfFailed(c.initialized, WicDirection::Decode, codes::WicConverterInit);
    ThrowIfFailed(copied, WicDirection::Decode, codes::WicConvertedPixels);
}

void FillPixels(const DecodeTarget& t) {
    const RasterPart& raster = t.raster;
    if (raster.transparency && CompositeTransparentFrame(t)) return;
    if (raster.invertedCmyk) return DecodeInvertedCmyk(t);
    if (raster.pixelFormatIndex == pixel_row::Bgr24)
        return ThrowIfFailed(CopyInto(t.frame, t), WicDirection::Decode, codes::WicCopyPixels);
    DecodeConverted(t);
}

// Frame 0 of the picture's bytes, opened with the current codec, checked against what the load
// measured.
struct OpenFrame {
    IWICImagingFactory* factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;

    OpenFrame(const WicSession& session, const ImageContent& image) : factory(DecodingFactory(session)) {
        const RasterPart& raster = Fields(image).raster;
        if (raster.encoded.empty()) ThrowError(codes::WicNoBytes);
        stream = MemoryStream(factory, raster.encoded.data(), raster.encoded.size());
        const CodecInfo& codec = Fields(image).currentCodec;
        ExpectInterface(factory->CreateDecoder(codec.container, &codec.vendor, decoder.put()), decoder,
                        codes::WicDecoder);
        ThrowIfFailed(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), WicDirection::Decode,
                      codes::WicDecoderInit);
        ExpectInterface(decoder->GetFrame(0, frame.put()), frame, codes::WicFrame);
        GUID format{};
        ThrowIfFailed(frame->GetPixelFormat(&format), WicDirection::Decode, codes::WicFrameProperties);
        if (format != raster.pixelFormat) ThrowError(codes::WicPixelFormatChanged);
    }
};

UniqueBitmap Decode(const ImageContent& image) {
    const RasterPart& raster = Fields(image).raster;
    WicSession session;
    const OpenFrame open(session, image);
    const auto dibStride = FrameStride(raster.width, raster.height, 24);
    DibSection dib = dibStride ? CreateDib(raster.width, raster.height, 24, true) : DibSection{};
    if (!dib) ThrowError(codes::WicDibSection);
    const std::size_t stride = (static_cast<std::size_t>(*dibStride) + 3) & ~std::size_t{3};
    const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(raster.height);
    if (bytes > UINT_MAX) ThrowError(codes::WicDibSection);
    FillPixels({open.factory, open.frame.get(), raster, {dib.bits, stride, raster.width, raster.height},
                static_cast<std::uint32_t>(bytes)});
    return std::move(dib.bitmap);
}

// Rows per band of the reduced decode: about a megabyte, at least one row.
constexpr std::uint64_t BandBytes = 1 << 20;

// The picture scaled to width × height, its rows read from the frame in bands into the scaler,
// so that the full-size bitmap never exists. Null when the picture's pixels need one of the
// whole-frame steps (transparency, palettes, inverted CMYK) or the component refuses the
// conversion to 24bppBGR: the caller then decodes the whole frame.
UniqueBitmap DecodeReduced(const ImageContent& image, std::int32_t width, std::int32_t height) {
    const RasterPart& raster = Fields(image).raster;
    if (raster.transparency || raster.invertedCmyk) return {};
    if (raster.pixelFormatIndex >= pixel_row::FirstIndexed && raster.pixelFormatIndex <= pixel_row::LastIndexed)
        return {};
    const auto stride = FrameStride(raster.width, 1, 24);
    if (!stride) return {};
    WicSession session;
    const OpenFrame open(session, image);
    IWICBitmapSource* rows = open.frame.get();
    std::uint32_t stepCode = codes::WicCopyPixels;
    Conversion conversion;
    if (raster.pixelFormatIndex != pixel_row::Bgr24) {
        conversion = ConvertFrame(open.factory, open.frame.get(), raster.pixelFormat, GUID_WICPixelFormat24bppBGR);
        if (FAILED(conversion.created) || FAILED(conversion.convertible) || FAILED(conversion.initialized)) return {};
        rows = conversion.converter.get();
        stepCode = codes::WicConvertedPixels;
    }
    DibSection display = CreateDib(width, height, 24, true);
    if (!display) ThrowError(codes::WicDibSection);
    BandedResample scaler(PixelsOf(display.bitmap.get()), {raster.width, raster.height});
    const auto bandRows = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(BandBytes / *stride, 1, static_cast<std::uint64_t>(raster.height)));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(bandRows));
    for (std::int32_t y = 0; y < raster.height; y += bandRows) {
        const std::int32_t count = std::min(bandRows, raster.height - y);
        const WICRect rect{0, y, raster.width, count};
        const HRESULT copied = rows->CopyPixels(&rect, *stride, *stride * static_cast<UINT>(count), band.data());
        // A refusal before any row came lets the whole-frame decode try its other ways.
        if (copied == WINCODEC_ERR_UNSUPPORTEDOPERATION && y == 0) return {};
        ThrowIfFailed(copied, WicDirection::Decode, stepCode);
        if (!scaler.Feed({band.data(), raster.width, count, static_cast<std::ptrdiff_t>(*stride)}))
            ThrowError(stepCode);
    }
    return std::move(display.bitmap);
}

} // namespace

void DecodeToBitmap(ImageContent& image) {
    RasterPart& raster = Fields(image).raster;
    // Only a complete picture becomes the decoded bitmap: painting builds it again after a
    // failure instead of showing a half-filled one.
    raster.decoded.reset();
    try {
        raster.decoded.Adopt(Decode(image));
    } catch (...) {
        Fields(image).flags |= image_state::DecodeFailure;
        raster.display.reset();
        throw;
    }
    Fields(image).flags &= ~(image_state::DecodeFailure | image_state::DecodeReported);
}

UniqueBitmap DecodeToSize(ImageContent& image, std::int32_t width, std::int32_t height) {
    UniqueBitmap scaled;
    try {
        scaled = DecodeReduced(image, width, height);
    } catch (...) {
        Fields(image).flags |= image_state::DecodeFailure;
        Fields(image).raster.display.reset();
        throw;
    }
    if (scaled) Fields(image).flags &= ~(image_state::DecodeFailure | image_state::DecodeReported);
    return scaled;
}

} // namespace wk::qzic
