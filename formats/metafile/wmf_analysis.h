#pragma once
// Looking through WMF bits for the two shapes the control treats specially: the blank picture
// it writes itself, and a picture that is nothing but one bitmap over the whole window.
#include <cstdint>
#include <optional>

#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

struct WmfAnalysisResult {
    MetafileAnalysis block;
    // A window origin and extent were both set before any blit (always for the blank
    // template). Without them the picture needs recording again with a frame in front.
    bool framed = false;
};

// Nothing when the bits fail the WMF header rules.
std::optional<WmfAnalysisResult> AnalyseWmfBits(ByteSpan bits) noexcept;

// A single-bitmap picture that is smaller than its bounds is shown at its own pixel size: the
// resolution becomes the one at which the bitmap fills the bounds, snapped to the common
// 72, 96, 120 and 300 DPI, and the bounds shrink to the bitmap.
void SnapSingleBitmapResolution(const MetafileAnalysis& analysis, MetafileRect& bounds,
                                std::int32_t& unitsPerInch) noexcept;

} // namespace wk::qzic
