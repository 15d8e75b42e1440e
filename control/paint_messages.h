#pragma once
// Handlers of the painting messages: WM_PAINT, WM_PRINT and WM_PRINTCLIENT, and the host's
// drawing messages 1224 (at the control's zoom), 2028 (at 100 %) and 2033 (frame or picture).
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnPaint(ImageControl& control, WPARAM wParam, LPARAM lParam);
LRESULT OnPrint(ImageControl& control, WPARAM wParam, LPARAM lParam);
LRESULT OnDrawZoomed(ImageControl& control, WPARAM wParam, LPARAM lParam);
LRESULT OnDrawActualSize(ImageControl& control, WPARAM wParam, LPARAM lParam);
LRESULT OnDrawFrame(ImageControl& control, WPARAM wParam, LPARAM lParam);

} // namespace wk::qzic
