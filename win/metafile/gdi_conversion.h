#pragma once
// Conversions between WMF and EMF, and recording a bitmap as a metafile.
#include <windows.h>

#include "win/resources/owners.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

// GetWinMetaFileBits in MM_ANISOTROPIC against a screen-compatible DC; null on any failure.
UniqueMetafile EmfToWmf(HENHMETAFILE emf) noexcept;

// A single-bitmap WMF becomes an EMF holding just its blit over the analysis extent, recorded
// against the window's DC; any other WMF goes through SetWinMetaFileBits with the picture's
// mapping mode and extents. Null on any failure.
UniqueEnhMetafile WmfToEmf(HMETAFILE wmf, const MetafileAnalysis& analysis, const MetafilePicture& picture,
                           HWND window) noexcept;

// The bitmap BitBlt at 0, 0 in its full size onto a window of that size, HALFTONE stretching.
// A failed recorder throws a ResourceFailure (codes::GraphicsObject).
UniqueMetafile RecordBitmapAsWmf(HBITMAP bitmap, SIZE size);
UniqueEnhMetafile RecordBitmapAsEmf(HBITMAP bitmap, SIZE size);

} // namespace wk::qzic
