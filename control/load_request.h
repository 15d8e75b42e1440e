#pragma once
// Message 1626: load a picture from an open file handle or from memory.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnLoadRequest(ImageControl& control, WPARAM, LPARAM request);

} // namespace wk::qzic
