#pragma once
// RGBA pixels to a PNG file (ISO/IEC 15948) for <image> elements: 8-bit RGBA, filter 0, one
// fixed-Huffman deflate block. Written here rather than borrowed so that the converter needs no
// codec from the host.
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_readers.h"

namespace wk::qzic::emfsvg {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // rows top-down, 4 bytes a pixel, straight alpha
};

std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
// A zlib stream (RFC 1950) of the bytes.
std::vector<std::uint8_t> ZlibCompress(ByteSpan raw);
// "data:image/png;base64,..." for an href.
std::string PngDataUri(const RgbaImage& image);

} // namespace wk::qzic::emfsvg
