#pragma once
// One handler per kind of pasted data. Each takes a handle the clipboard or a data object still
// owns, and a size (0: not known, GlobalSize is used). False when the data cannot be used; a
// handler that fails after it began to fill the picture leaves the control empty.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

bool PasteBitmap(ImageControl& control, HBITMAP bitmap);
bool PasteDib(ImageControl& control, HANDLE block, std::uint64_t size);
bool PasteEncoded(ImageControl& control, HANDLE block, std::uint64_t size, UINT clipboardFormat);
bool PasteEnhMetafile(ImageControl& control, HENHMETAFILE emf);
bool PasteMetafilePict(ImageControl& control, HANDLE block, std::uint64_t size);

// Dispatches on the clipboard format; false for a format no handler takes.
bool PasteFormat(ImageControl& control, UINT format, HANDLE data, std::uint64_t size);

// Whether a handler takes `format` from the clipboard.
bool IsPastableFormat(UINT format) noexcept;

} // namespace wk::qzic
