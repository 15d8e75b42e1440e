#pragma once
// The codec a save writes with: a built-in row (1 to 7), SVG (8) or an installed encoder (9 on).
#include <cstdint>

namespace wk::qzic {

class ImageContent;

// Makes the encoder at `position` of the encoder list built with SVG the picture's save codec and
// returns the position; 0 clears the save codec, and so does a position the list does not have
// (result 0).
std::uint32_t SelectSaveCodec(ImageContent& image, std::uint32_t position);

struct CodecInfo;
// A save that keeps the picture's own encoding describes it by `codec`, at no encoder position.
void KeepOwnEncoding(ImageContent& image, const CodecInfo& codec);

} // namespace wk::qzic
