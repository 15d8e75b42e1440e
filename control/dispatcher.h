#pragma once
// Routes a control's messages to their handlers; messages without one go to DefWindowProcW.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT Dispatch(ImageControl& control, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace wk::qzic
