#pragma once
// Drawing the picture into a device context: the background step, the image step with the
// decoded and display bitmap caches, the placeholder, and the cache trim for hidden controls.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;
struct RasterPart;

// Background, then the image or the placeholder. Throws what the drawing throws.
void PaintInto(ImageControl& control, HDC hdc, const RECT* rect, std::uint32_t paintFlags);

// PaintInto under the painting handler: with `report` the failure is reported and 0 returned,
// otherwise its code is returned (0 on success).
std::uint32_t DrawIntoDC(ImageControl& control, HDC hdc, const RECT* rect, std::uint32_t paintFlags, bool report);

// False when there was nothing to draw (the caller draws the placeholder instead).
bool DrawImage(ImageControl& control, HDC hdc, const RECT& rect, std::int32_t zoom, std::uint32_t paintFlags);

void DrawPlaceholder(ImageControl& control, HDC hdc, const RECT* rect);


// SRCCOPY of the bitmap's top-left width × height to (x, y).
void BlitBitmap(HDC hdc, HBITMAP bitmap, int x, int y, int width, int height);

// Draws `source` at `target`'s top-left corner at its size (each side at least 1), through a new
// display bitmap when the sizes differ. Replaces the display bitmap.
void ScaleAndBlit(ImageControl& control, HDC hdc, HBITMAP source, const RECT& target);

// Frees the caches of a control whose client area cannot be seen.
void TrimCaches(ImageControl& control);

// Test hook: resamplings made for display since the process started.
std::uint64_t DisplayResampleCount() noexcept;

} // namespace wk::qzic
