#pragma once
// Drawing into foreign device contexts: screens and printers the host hands over, and the WMF
// and EMF recordings of the clipboard and the save request.
#include "control/paint_request.h"

#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

// The image into the request's target, through an off-screen bitmap when the target cannot take
// the picture directly. Enhanced-metafile targets get the picture between comments 1 and 2.
void RenderToDevice(ImageControl& control, DrawRequest& request);

// A bitmap with pixel memory into a metafile between comments 1 and 2; codes::NoPixelMemory without pixels.
void RecordBitmap(HDC hdc, HBITMAP bitmap, const RECT& rect, bool variantFlag, std::int32_t value);

// The whole of a bitmap with pixel memory stretched into `rect` (HALFTONE, a 40-byte top-down
// header of its own size and bit count); false, drawing nothing, without pixel memory.
bool StretchWholeBitmap(HDC hdc, HBITMAP bitmap, const RECT& rect);

} // namespace wk::qzic
