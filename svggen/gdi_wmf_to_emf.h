#pragma once
// The platform's WMF player for the converter's EMF+ images: a placeable WMF becomes the EMF
// that SetWinMetaFileBits makes of it.
#include <cstdint>
#include <vector>

#include "base/byte_readers.h"

namespace wk::qzic::svggen {

// The bits after the 22-byte header, played in MM_ANISOTROPIC onto the header's box in inches
// (as 0.01 mm) against the screen. Empty when the header or the platform refuses.
std::vector<std::uint8_t> PlaceableWmfToEmf(ByteSpan placeableWmf) noexcept;

} // namespace wk::qzic::svggen
