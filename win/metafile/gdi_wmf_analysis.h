#pragma once
// The WMF analysis over a handle: the byte analysis of its bits, the resolution snap of a single
// bitmap, and recording the picture again with a window origin and extent in front when its
// own come too late (after a blit) or not at all.
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

struct WmfAnalysisOutcome {
    MetafileAnalysis block;
    bool analysed = false;       // the picture's frame is known: the analysis need not run again
    MetafileRect bounds;         // as given, or shrunk to a single bitmap
    std::int32_t unitsPerInch = 0;
    UniqueMetafile replacement;  // the re-recorded WMF that is to become the picture
};

// Bits that fail the WMF header rules give an outcome that is not analysed, with a zero block.
// Creating the recording DC may throw a ResourceFailure (codes::GraphicsObject).
WmfAnalysisOutcome AnalyseWmf(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch);

} // namespace wk::qzic
