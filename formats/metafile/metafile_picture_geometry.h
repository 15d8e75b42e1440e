#pragma once
// Bounds and units per inch of a WMF that arrived with only a METAFILEPICT (mapping mode and
// extents), as a metafile picture on the clipboard or in front of the bits.
#include <cstdint>

#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

// `windowResolution` is the control's horizontal DPI. Fixed mapping modes give their own units;
// the scalable ones give 0.01 mm, or, with an extent that is not positive, a picture two inches
// high at the window's resolution. An unknown mapping mode becomes MM_ANISOTROPIC.
MetafileGeometry GeometryOfMetafilePicture(const MetafilePicture& picture, std::int32_t windowResolution) noexcept;

} // namespace wk::qzic
