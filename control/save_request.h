#pragma once
// Message 1627: the picture handed to the host in a chosen format, as a transfer block in the
// host's memory or an open file, or recorded into a metafile device context.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnSaveRequest(ImageControl& control, WPARAM, LPARAM record); // 1627

} // namespace wk::qzic
