#pragma once
// An SVG document as the picture: kept byte for byte, sized from its start tag.
#include <cstddef>
#include <cstdint>

namespace wk::qzic {

class ImageContent;

// Bounds (0, 0, width, height) from the document's start tag; units per inch 96 when unset.
void ParseSvgSize(ImageContent& content, const std::uint8_t* bytes, std::size_t length);

// The document becomes the SVG bytes and the source bytes (key 8), then is sized. Always true.
bool SetSvg(ImageContent& image, const std::uint8_t* bytes, std::size_t length);

} // namespace wk::qzic
