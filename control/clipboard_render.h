#pragma once
// What a control places on a clipboard for each offered format: one render routine per kind,
// each producing a new handle that the clipboard will own, or nothing.
#include "control/clip_data.h"

#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

// The format number a copy works from: the encoded bytes' format, else the source bytes'
// format, else that of the metafile handle (a WMF keeps no source bytes).
std::uint32_t PictureClipFormat(const ImageControl& control) noexcept;

// The native clipboard format offered for the picture, 0 when none applies (WMF, EMF, a BMP of
// 26 bytes or fewer, an empty SVG, a registration that failed).
UINT NativeOffer(const ImageControl& control) noexcept;

// CF_ENHMETAFILE, CF_METAFILEPICT, CF_BITMAP in copy order (WMF pictures: the metafile picture first).
struct GeneralOffers {
    UINT formats[3];
};
GeneralOffers GeneralOfferOrder(std::uint32_t pictureFormat) noexcept;

// The ICFormatBlock under "IC Format", with its GlobalSize; nothing when the name is not registered.
OwnedClipData RenderICFormat(const ImageControl& control, std::uint32_t pictureFormat);

// The rendering of one format as WM_RENDERFORMAT answers it: CF_BITMAP, CF_ENHMETAFILE,
// CF_METAFILEPICT, CF_DIB, CF_TIFF, "PNG", "JFIF", "GIF" and "image/svg+xml". Empty data for
// a format the picture cannot give. `rendered` is false for formats outside that list, which
// are never placed by a render request. Throws what the rendering throws.
OwnedClipData RenderOffer(ImageControl& control, UINT format, bool& rendered);

// The single routines.
OwnedClipData RenderBitmap(ImageControl& control);
OwnedClipData RenderEnhMetafile(ImageControl& control);
OwnedClipData RenderMetafilePict(ImageControl& control);

} // namespace wk::qzic
