#pragma once
// Paste from the clipboard (WM_PASTE, 1137 with no object) or from a host's OLE data object
// (1137), and the exported clipboard queries.
#include <windows.h>
#include <objidl.h>

namespace wk::qzic {

class ImageControl;

// Failures are reported here; a source with nothing usable ends the paste without a report.
// False when a failure was reported.
bool Paste(ImageControl& control, IDataObject* object);

LRESULT OnPaste(ImageControl& control, WPARAM, LPARAM);
LRESULT OnPasteFrom(ImageControl& control, WPARAM, LPARAM object); // 1137

} // namespace wk::qzic
