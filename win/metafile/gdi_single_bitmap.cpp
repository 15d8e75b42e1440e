/*
 * Finds the one DIB inside a WMF and stretches it straight onto the destination. The handle
 * overload fetches the bits and passes them to the byte overload, which locates the bitmap by the
 * record offset from the analysis.
 */
#include "win/metafile/gdi_single_bitmap.h"

#include "win/metafile/gdi_handles.h"
#include "formats/metafile/wmf_single_bitmap.h"

namespace wk::qzic {

bool DrawSingleBitmap(ByteSpan bits, const MetafileAnalysis& analysis, HDC dc, const RECT& destination) noexcept {
    if (!(analysis.kind & SingleBitmapWmf)) return false;
    const auto bitmap = LocateSingleBitmap(bits, analysis.bitmapRecordOffset);
    if (!bitmap) return false;
    ::SetStretchBltMode(dc, HALFTONE);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bitmap->info.data());
    ::StretchDIBits(dc, destination.left, destination.top, destination.right - destination.left,
                    destination.bottom - destination.top, bitmap->source.x, bitmap->source.y, bitmap->source.width,
                    bitmap->source.height, bitmap->pixels.data(), info, bitmap->colorUsage, SRCCOPY);
    return true;
}

bool DrawSingleBitmap(HMETAFILE wmf, const MetafileAnalysis& analysis, HDC dc, const RECT& destination) noexcept {
    // Tested here as well, so that the bits of other WMFs are not copied for nothing.
    if (!(analysis.kind & SingleBitmapWmf)) return false;
    try {
        // The temporary vector lives until the call returns, so the span over it stays valid
        // throughout the draw.
        return DrawSingleBitmap(WmfBitsOf(wmf), analysis, dc, destination);
    } catch (...) {
        return false;
    }
}

} // namespace wk::qzic
