#pragma once
// Handlers of the control core's own messages: style, reserved numbers, resolution, clear.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnReservedMessage(ImageControl& control, WPARAM, LPARAM);
LRESULT OnGetStyle(ImageControl& control, WPARAM, LPARAM);

} // namespace wk::qzic
