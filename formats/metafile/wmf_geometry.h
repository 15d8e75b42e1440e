#pragma once
// Where a WMF picture sits and how large it is, decided from its bytes before any handle exists.
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

struct WmfPixelSize {
    std::int32_t width = 600;
    std::int32_t height = 600;
    bool fromExtent = false; // false: no usable SETWINDOWEXT, the 600 x 600 default
};

// The first SETWINDOWEXT read as 0.01 mm and expressed in pixels at 300 DPI.
WmfPixelSize WmfSizeFromWindowExtent(ByteSpan bits) noexcept;

enum class WmfLayout { Placeable, Plain };

struct WmfLoadPlan {
    WmfLayout layout;
    MetafileRect bounds;
    std::int32_t unitsPerInch;
    std::optional<MetafilePicture> picture; // a plain WMF leaves the record's picture alone
    ByteSpan bits;                          // the metafile bits behind any placeable header
};

// Reads a placeable or plain WMF. A placeable header with a stored checksum of 0 gets the
// computed one; an empty box is replaced in the block by the size from the window extent.
// Blocks that are neither, or a placeable header with a wrong checksum, give nothing.
std::optional<WmfLoadPlan> PlanWmfLoad(MutableByteSpan block) noexcept;

} // namespace wk::qzic
