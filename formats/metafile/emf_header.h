#pragma once
// The EMR_HEADER of an enhanced metafile and the EMF+ header comment behind it (MS-EMF 2.3.4.2,
// MS-EMFPLUS 2.3.3.3), and the picture geometry derived from them.
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

inline constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"

// Longer than 87 bytes, record type 1, the signature, and 87 < nSize <= the block length.
bool IsEmf(ByteSpan block) noexcept;

// The EMF+ header comment directly behind the header; its logical horizontal DPI.
struct EmfPlusHeader {
    std::int32_t logicalDpiX = 0;
};
std::optional<EmfPlusHeader> FindEmfPlusHeader(ByteSpan block) noexcept;

struct EmfSize {
    MetafileGeometry geometry;
    bool hasEmfPlus = false;
};

// Bounds in pixels at the reference device's resolution (or the EMF+ logical DPI, or 300 DPI
// when neither is usable), the resolution, and the frame as the picture's extents. Never
// empty: an empty frame becomes one pixel. Nothing for a block that is no EMF.
std::optional<EmfSize> AnalyseEmfSize(ByteSpan block) noexcept;

} // namespace wk::qzic
