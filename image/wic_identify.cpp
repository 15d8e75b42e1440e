// Which installed codec reads a block of bytes.
#include "image/codec_lists.h"
#include "image/wic_decode.h"
#include "image/wic_frame.h"

namespace wk::qzic {

// Lets no failure out: empty input, a failed session or stream, and bytes that no decoder takes
// all give the default key and a default descriptor.
FormatKey IdentifyCodec(const void* data, std::uint64_t size, CodecInfo* descriptor) noexcept {
    CodecInfo found;
    FormatKey key{};
    if (data && size != 0) {
        try {
            WicSession session;
            IWICImagingFactory* factory = DecodingFactory(session);
            const auto stream = MemoryStream(factory, data, size);
            ComPtr<IWICBitmapDecoder> decoder;
            if (SUCCEEDED(factory->CreateDecoderFromStream(stream.get(), &GUID_VendorMicrosoft,
                                                           WICDecodeMetadataCacheOnLoad, decoder.put())) &&
                decoder)
                key = DecoderOfDecoder(decoder.get(), found);
        } catch (...) {
            // The exception may come after found was partly filled, so key and descriptor are
            // reset together and cannot disagree.
            key = {};
            found.Clear();
        }
    }
    // Written on every path, so the caller's old descriptor does not survive a failed call.
    if (descriptor) *descriptor = std::move(found);
    return key;
}

} // namespace wk::qzic
