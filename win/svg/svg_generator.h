#pragma once
// EMF to SVG through the sibling library qzsvggen.dll, loaded for each run.
#include "win/resources/global_buffer.h"

#include <cstdint>
#include <vector>

namespace wk::qzic {

// Code thrown when qzsvggen.dll, one of its functions or the EMF to convert is missing: the SVG
// encoder cannot be prepared.

// The SVG text the generator makes of an EMF (`instanceId` names the caller's control): UTF-16 (two bytes a unit)
// or, with `utf8`, UTF-8 up to the text's first NUL.
std::vector<std::uint8_t> GenerateSvgFromEmf(const ByteBlock& emf, std::uint32_t instanceId, bool utf8);

} // namespace wk::qzic
