/*
 * Sets up imaging-component objects for decoding and copies frames out as pixels or metadata
 * values. Setup failures are thrown as step codes by DecodingFactory and MemoryStream; after that,
 * trouble is reported through return values, so a caller can try another way. ReadAsBgra sizes the
 * rows with FrameStride, goes through ConvertFrame if the format differs, and then copies. A null
 * reader from MetadataReader can go straight into MetadataValue, which then stays VT_EMPTY.
 */
#include "image/wic_frame.h"
#include "base/error_codes.h"


#include <limits>

namespace wk::qzic {

IWICImagingFactory* DecodingFactory(const WicSession& session) {
    // A session without a factory whose result is still a success code would pass ThrowIfFailed,
    // so E_POINTER stands in for it.
    if (!session.factory()) ThrowIfFailed(FAILED(session.result()) ? session.result() : E_POINTER,
                                          WicDirection::Decode, codes::WicFactory);
    return session.factory();
}

ComPtr<IWICStream> MemoryStream(IWICImagingFactory* factory, const void* data, std::uint64_t size) {
    ComPtr<IWICStream> stream;
    ExpectInterface(factory->CreateStream(stream.put()), stream, codes::EncodeWicStream);
    // InitializeFromMemory takes a non-const pointer, hence the const_cast; the stream refers to
    // these bytes and does not copy them.
    ThrowIfFailed(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)),
                                               static_cast<DWORD>(size)),
                  WicDirection::Decode, codes::EncodeWicStreamInit);
    return stream;
}

MetadataValue::MetadataValue(IWICMetadataQueryReader* reader, const wchar_t* name) noexcept {
    ::PropVariantInit(&value_);
    // The value is initialised before this test because the destructor clears it even when no
    // query ran.
    if (reader && FAILED(reader->GetMetadataByName(name, &value_))) {
        ::PropVariantClear(&value_);
        ::PropVariantInit(&value_);
    }
}

ComPtr<IWICMetadataQueryReader> MetadataReader(IWICBitmapFrameDecode* frame) noexcept {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(reader.put()))) reader.reset();
    return reader;
}

std::optional<std::uint32_t> FrameStride(std::int32_t width, std::int32_t height, std::uint64_t bits) noexcept {
    if (width < 1 || height < 1) return std::nullopt;
    // Rows are rounded up to whole bytes, with no padding to four: 5 pixels at 24 bits take 15
    // bytes, 3 pixels at 1 bit take 1.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
    if (stride * static_cast<std::uint64_t>(height) > std::numeric_limits<UINT>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(stride);
}

Conversion ConvertFrame(IWICImagingFactory* factory, IWICBitmapSource* source, const GUID& sourceFormat,
                        const GUID& target) {
    Conversion c;
    c.created = factory->CreateFormatConverter(c.converter.put());
    if (SUCCEEDED(c.created) && !c.converter) c.created = E_POINTER;
    if (FAILED(c.created)) return c;
    BOOL can = FALSE;
    c.convertible = c.converter->CanConvert(sourceFormat, target, &can);
    if (SUCCEEDED(c.convertible) && !can) c.convertible = WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (FAILED(c.convertible)) return c;
    // Each result stays E_FAIL until its step is reached, so testing `initialized` alone covers
    // all three steps.
    c.initialized = c.converter->Initialize(source, target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom);
    return c;
}

std::optional<std::vector<std::uint8_t>> ReadAsBgra(IWICImagingFactory* factory, IWICBitmapSource* source,
                                                    const GUID& sourceFormat, std::int32_t width,
                                                    std::int32_t height) {
    const auto stride = FrameStride(width, height, 32);
    if (!stride) return std::nullopt;
    // Declared outside the branch because `source` may become a bare pointer to its converter,
    // which must live until CopyPixels returns.
    Conversion conversion;
    if (sourceFormat != GUID_WICPixelFormat32bppBGRA) {
        conversion = ConvertFrame(factory, source, sourceFormat, GUID_WICPixelFormat32bppBGRA);
        if (FAILED(conversion.initialized)) return std::nullopt;
        source = conversion.converter.get();
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(height));
    if (FAILED(source->CopyPixels(nullptr, *stride, static_cast<UINT>(pixels.size()), pixels.data())))
        return std::nullopt;
    return pixels;
}

} // namespace wk::qzic
