#pragma once
// Pieces shared by the imaging-component operations of decoding: result checks, the memory
// stream, frame metadata by name and reading a frame as 32bppBGRA.
#include "win/resources/owners.h"
#include "base/exception.h"
#include "image/wic_session.h"

#include <wincodec.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wk::qzic {

class ImageContent;

// Throws the code of a failed decoding step. A call that succeeded but left its interface
// pointer null counts as E_POINTER.
template <typename T>
void ExpectInterface(HRESULT hr, const ComPtr<T>& out, std::uint32_t stepCode) {
    ThrowIfFailed(SUCCEEDED(hr) && !out ? E_POINTER : hr, WicDirection::Decode, stepCode);
}

// The session's factory, or the code of the failure to create it.
IWICImagingFactory* DecodingFactory(const WicSession& session);

// A stream over the caller's bytes, which must outlive it; the size goes to the component as
// 32 bits.
ComPtr<IWICStream> MemoryStream(IWICImagingFactory* factory, const void* data, std::uint64_t size);

// A metadata value by query name; VT_EMPTY when the frame has no reader or no such item.
class MetadataValue {
public:
    MetadataValue(IWICMetadataQueryReader* reader, const wchar_t* name) noexcept;
    MetadataValue(const MetadataValue&) = delete;
    MetadataValue& operator=(const MetadataValue&) = delete;
    ~MetadataValue() { ::PropVariantClear(&value_); }
    const PROPVARIANT& get() const noexcept { return value_; }

private:
    PROPVARIANT value_;
};

ComPtr<IWICMetadataQueryReader> MetadataReader(IWICBitmapFrameDecode* frame) noexcept;

// Bytes per row of a frame read at `bits` per pixel, or nullopt when a row or the whole frame
// would not fit the 32-bit sizes CopyPixels takes.
std::optional<std::uint32_t> FrameStride(std::int32_t width, std::int32_t height, std::uint64_t bits) noexcept;

// The whole frame as 32bppBGRA rows of width × 4 bytes: straight from `source` when it already
// is 32bppBGRA, else through a format converter. Nullopt when the component cannot convert or
// read it.
std::optional<std::vector<std::uint8_t>> ReadAsBgra(IWICImagingFactory* factory, IWICBitmapSource* source,
                                                    const GUID& sourceFormat, std::int32_t width,
                                                    std::int32_t height);

// A converter from `source` to `target` (no dithering, no palette, alpha threshold 0), or the
// failing result: `canConvert` false counts as WINCODEC_ERR_UNSUPPORTEDOPERATION.
struct Conversion {
    ComPtr<IWICFormatConverter> converter;
    HRESULT created = E_FAIL;
    HRESULT convertible = E_FAIL;
    HRESULT initialized = E_FAIL;
};
Conversion ConvertFrame(IWICImagingFactory* factory, IWICBitmapSource* source, const GUID& sourceFormat,
                        const GUID& target);

// The picture's open frame scaled to width × height (smaller than it is in at least one
// direction), read in bands straight into the scaler: the same pixels as decoding the whole frame
// and resampling it, without the full-size bitmap. Null when the picture's pixels need one of the
// whole-frame steps (transparency, palettes, inverted CMYK, a turn, a colour transform) or the
// component refuses the conversion to 24bppBGR: the whole frame must then be decoded.
UniqueBitmap ReduceFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const ImageContent& image,
                         std::int32_t width, std::int32_t height);

} // namespace wk::qzic
