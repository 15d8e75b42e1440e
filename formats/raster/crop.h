#pragma once
#include "formats/raster/raster_view.h"

namespace wk::qzic {

// What a save request knows about the visible part of its target rectangle, in target units.
struct CropState {
    bool hasTarget = false; // a valid target rectangle
    bool hasClip = false;   // a valid clip rectangle
    bool cropped = false;   // the clip leaves only part of the target visible
    PixelSize target;       // the target rectangle's size
    PixelSize visible;      // the visible part's size
    PixelRect margins;      // cut off at each side: left, top, right, bottom
    PixelRect visibleRect;  // the visible part itself, handed back with a cropped bitmap
};

// The part of a bitmap of `size` that stays visible, in its pixels. Returns false, with `rect`
// covering the whole bitmap and `size` unchanged, when the state has neither rectangle or the size
// is not positive. Margins that would leave nothing keep one pixel column (and row).
bool CropRectangle(const CropState& state, PixelSize& size, PixelRect& rect) noexcept;

// True when `rect` holds at least one pixel and lies inside a bitmap of `size`.
bool RectangleInside(const PixelRect& rect, const PixelSize& size) noexcept;

// Copies the pixels of `rect` in `source` to the top-left of `target`; false (and nothing copied)
// unless the rectangle lies inside the source and fits the target.
bool CopyRectangle(const RasterView& target, const ConstRasterView& source, const PixelRect& rect) noexcept;

} // namespace wk::qzic
