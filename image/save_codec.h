#pragma once
// The codec a save writes with: a built-in row (1 to 7), SVG (8) or an installed encoder (9 on).
#include <cstdint>

namespace wk::qzic {

class ImageControl;

// Makes the encoder at `position` of the encoder list built with SVG the control's save codec and
// returns the position; 0 clears the save codec, and so does a position the list does not have
// (result 0).
std::uint32_t SelectSaveCodec(ImageControl& control, std::uint32_t position);

} // namespace wk::qzic
