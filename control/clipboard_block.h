#pragma once
// The "IC Format" block of a control's picture as the clipboard carries it: a movable,
// zero-initialised global block.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "win/resources/owners.h"
#include "exchange/ic_format_block.h"

namespace wk::qzic {

class ImageControl;

// The block for the control's file name, its display scaling and the picture's clipboard format
// (1 to 8 name a built-in format). Throws std::bad_alloc when the block cannot be allocated.
UniqueGlobal WriteICFormatBlock(const ImageControl& control, std::uint32_t format);

// nullopt when `block` is null, cannot be locked, or holds no valid "IC Format" block.
std::optional<ICFormatInfo> ReadICFormatBlock(HGLOBAL block);

} // namespace wk::qzic
