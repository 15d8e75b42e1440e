#pragma once
// Reading raster pictures through the Windows Imaging Component: which codec reads a block of
// bytes, the first frame's properties at load time, and its pixels as a 24-bit DIB on demand.
// The frame read is the one of the page shown (image/pages.h); the frame count is recorded.
#include "image/codec_info.h"
#include "win/resources/owners.h"

#include <cstdint>

namespace wk::qzic {

class ImageContent;
struct PictureWindow;

// The key of the codec that reads the bytes, and its descriptor when asked for; 0 (descriptor
// cleared) when none does. Never throws.
FormatKey IdentifyCodec(const void* data, std::uint64_t size, CodecInfo* descriptor = nullptr) noexcept;

// Measures the picture at load: size, resolution, pixel format, frame count, transparency,
// palette, background colour and CMYK handling go into the raster part. When the format had to
// be found by the imaging component, the current codec and the image format are set from it.
// `frame` is the frame to measure; one the decoder does not have fails as GetFrame does.
// When `window` shows the picture smaller than it is, the frame is also read into that view,
// which becomes the display bitmap, as the TIFF decoder's trial decode does (image/pages.h).
void ReadFrameProperties(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t frame = 0,
                         const PictureWindow* window = nullptr);

// Builds the decoded bitmap of the page's frame from the encoded bytes with the current codec. A failure marks the
// picture's decoding-failure bit (reported once while painting retries) and drops the display
// bitmap.
void DecodeToBitmap(ImageContent& image);

// The picture scaled to width × height (smaller than it is in at least one direction), read from
// the frame in bands straight into the scaler: the same pixels as decoding the whole frame and
// resampling it, without the full-size bitmap. Null when the picture needs the whole frame at
// once (transparency, palettes, inverted CMYK, a conversion the component refuses). A failure
// marks the decoding-failure bit as DecodeToBitmap does.
UniqueBitmap DecodeToSize(ImageContent& image, std::int32_t width, std::int32_t height);

} // namespace wk::qzic
