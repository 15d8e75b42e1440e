#pragma once
// Message 1628: load a picture from a file name or a global block named in a small host record,
// and answer with its natural size.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnLoadRecord(ImageControl& control, WPARAM, LPARAM record);

} // namespace wk::qzic
