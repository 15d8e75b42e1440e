#pragma once
// WMF bits that the control writes itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

inline constexpr std::size_t BlankWmfTemplateSize = 76;
inline constexpr std::size_t PlaceholderWmfSize = 104;

// A blank picture: window origin 0, 0, extent cx x cy, and one opaque empty text-out over
// the whole window in the background colour.
std::array<std::uint8_t, BlankWmfTemplateSize> BlankWmfTemplate(std::int16_t cx, std::int16_t cy,
                                                                 std::uint32_t colour) noexcept;

// The placeholder a control shows when it is asked for a blank picture: a rectangle over the
// whole window, filled with `colour` and outlined by a one-pixel black pen.
std::array<std::uint8_t, PlaceholderWmfSize> PlaceholderWmf(std::int16_t width, std::int16_t height,
                                                             std::uint32_t colour) noexcept;

// A placeable header with the box and units per inch in front of a copy of the bits.
std::vector<std::uint8_t> PlaceableWmfBytes(ByteSpan bits, const MetafileRect& box, std::uint16_t unitsPerInch);

} // namespace wk::qzic
