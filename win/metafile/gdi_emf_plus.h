#pragma once
// Drawing an EMF through GDI+, which plays its EMF+ records. GDI+ is started for the one draw
// and shut down again: no GDI+ state outlives the call.
#include <windows.h>

#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

// False when GDI+ cannot start or cannot make the metafile or graphics object; once the
// graphics object exists the draw counts as done (its own status is not examined).
bool DrawEmfWithGdiPlus(HENHMETAFILE emf, HDC dc, const MetafileRect& bounds) noexcept;

} // namespace wk::qzic
