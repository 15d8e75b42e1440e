#pragma once
// The decoder and encoder lists: the built-in rows followed by the imaging codecs installed on
// this machine. Built afresh for every use, never cached.
#include "image/codec_info.h"

#include <wincodec.h>

namespace wk::qzic {

class ImageContent;

// Both return the number of visible entries, or 0 with the list emptied on any failure.
std::uint32_t BuildDecoderList(CodecList& list, bool withMime) noexcept;
std::uint32_t BuildEncoderList(CodecList& list, bool withMime, bool withSvg) noexcept;

// The decoder descriptor for a container format: a built-in row, or the first installed codec.
// Nothing found: descriptor cleared and key 0.
FormatKey DecoderByContainer(const GUID& container, CodecInfo& out);
// The descriptor of a decoder object: by its class id, else by its container format.
FormatKey DecoderOfDecoder(IWICBitmapDecoder* decoder, CodecInfo& out);
// The encoder that writes what `decoder` reads; false when there is none.
bool EncoderForDecoder(const CodecInfo& decoder, CodecInfo& out);

// Resolves the key to a descriptor, makes it the current codec and sets the image format.
void SelectImageFormat(ImageContent& image, FormatKey key);

// Decoder position of the picture (low word) and position of the encoder a save would use
// (high word); 0 without a picture.
std::uint32_t FilterPositions(ImageContent& image);

} // namespace wk::qzic
