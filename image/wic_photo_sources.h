#pragma once
// What decoding puts between a photo's frame and its pixels when the control's photo options ask
// for it: the imaging component's colour transform to sRGB for a frame with an embedded colour
// profile, and its flip-rotator for a frame stored sideways or mirrored. Each gives null where
// the component cannot do it, and the caller shows the frame as it is (colour) or turns the
// pixels itself (orientation).
#include "win/resources/owners.h"

#include <wincodec.h>

#include <cstdint>
#include <optional>

namespace wk::qzic {

// A bitmap source, its pixel format and that format's row in the pixel format table.
struct PixelSource {
    IWICBitmapSource* source;
    GUID format;
    std::int32_t row;
};

// The frame's pixels transformed from its embedded profile to sRGB, as 24bppBGR, or 32bppBGRA
// when the picture has transparency. Nullopt for a frame without a profile, an indexed or CMYK
// one, a profile that is sRGB itself, and wherever the component refuses a step (Wine 8 transforms nothing: its transform hands
// the pixels through unchanged, and its JPEG frames give no colour contexts).
struct ColourManaged {
    ComPtr<IWICFormatConverter> keep; // the converter the transform reads, when one was needed
    ComPtr<IWICColorTransform> transform;
    GUID format;
    std::int32_t row;
    PixelSource source() const noexcept { return {transform.get(), format, row}; }
};
std::optional<ColourManaged> ColourManagedFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
                                                const PixelSource& from, bool transparency);

// The source turned upright by its Exif Orientation (2 to 8) through the flip-rotator; null when
// the component cannot (Wine 8's rotates nothing and flips only top to bottom).
ComPtr<IWICBitmapFlipRotator> TurnedUpright(IWICImagingFactory* factory, IWICBitmapSource* source,
                                            std::uint16_t orientation);

} // namespace wk::qzic
