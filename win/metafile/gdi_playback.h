#pragma once
// Playing WMF and EMF handles into a device context, the bounds mapped onto a target extent.
#include <windows.h>

#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

// Plays every record through the record filter: the enumeration stops at a record 0x0026 or
// 0x0426 whose first parameter is 9, ESCAPE(SETABORTPROC) is skipped, SELECTPALETTE selects its
// palette as a background palette; everything else is played as it is.
void PlayWmfFiltered(HDC dc, HMETAFILE wmf);

// Window origin and extent from the bounds, viewport extent from `extent` (device pixels); the
// viewport origin stays as the DC has it. The DC's state is restored afterwards.
void DrawWmf(HMETAFILE wmf, HDC dc, const MetafileRect& bounds, SIZE extent);

// The same mapping. With `useGdiPlus` GDI+ draws the picture (EMF+ records); when it cannot,
// or without the flag, PlayEnhMetaFile draws it into the bounds. Never throws.
void DrawEmf(HENHMETAFILE emf, HDC dc, const MetafileRect& bounds, SIZE extent, bool useGdiPlus) noexcept;

} // namespace wk::qzic
