#pragma once
// The caches of a picture that painting keeps beside it: the decoded bitmap, the display bitmap
// of the last target size, and the size a vector rendering had. Dropping any of them loses
// nothing; they are rebuilt from the picture when next needed.
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"

namespace wk::qzic {

class ImageContent;

void DropDecodedBitmap(ImageContent& image) noexcept;
void DropDisplayBitmap(ImageContent& image) noexcept;
// `scaled` becomes the display bitmap for a target of `width` × `height`; returns its handle.
HBITMAP KeepDisplayBitmap(ImageContent& image, UniqueBitmap scaled, std::int32_t width,
                          std::int32_t height) noexcept;
// The view a load made for the window's layout becomes the display bitmap, unseen by any paint
// yet (image_state::DisplayUnseen).
void KeepLoadedView(ImageContent& image, UniqueBitmap view, std::int32_t width, std::int32_t height) noexcept;
// A paint shows the display bitmap: one that the load made (image_state::DisplayUnseen) has
// been seen from now on.
void MarkDisplaySeen(ImageContent& image) noexcept;
// Hands the display bitmap out of the picture, for the next page's view to be scaled into.
UniqueBitmap SurrenderDisplayBitmap(ImageContent& image) noexcept;
// A picture without encoded bytes takes the size and resolution of its last vector rendering
// as its raster size, which layout and decoding read.
void KeepRenderingSize(ImageContent& image, SIZE size, std::uint32_t resolution) noexcept;
// What a hidden control gives back: the recorded metafile beside a raster picture, the decoded
// bitmap, and the display bitmap unless it is smaller than the picture.
void DropHiddenCaches(ImageContent& image);

} // namespace wk::qzic
