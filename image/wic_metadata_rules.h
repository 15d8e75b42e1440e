#pragma once
// What decoding takes from a frame's metadata: PNG's background colour and whether a CMYK JPEG
// stores its samples inverted.
#include "image/image_content.h"
#include "image/pixel_compositing.h"
#include "base/byte_readers.h"

#include <wincodec.h>

namespace wk::qzic {

// PNG's bKGD chunk (PNG 1.2, 4.2.1.1) as the frame's metadata gives it: a palette index picks a
// filled palette entry; three samples are the colour itself. In a picture of 16 bits per channel
// the samples have 16 bits and are reduced to 8. Anything else leaves the background as it is.
void ApplyPngBackground(IWICMetadataQueryReader* reader, bool sixteenBitSamples, RasterPart& raster);

// A CMYK JPEG with neither a JFIF (APP0) nor a Photoshop (APP13) segment holds inverted samples.
bool HoldsInvertedCmyk(IWICMetadataQueryReader* reader);

// The Exif Orientation (1 to 8) of a JPEG's Exif segment or a TIFF's first IFD, as the frame's
// metadata reader gives it; where the imaging component has no reader for it (Wine's JPEG frames
// expose none), as the file's own bytes give it. 1 for other formats and for a missing or
// unusable tag.
std::uint16_t ExifOrientation(IWICMetadataQueryReader* reader, std::uint32_t format, ByteSpan file);

// The background colour as the compositing rules take it, each channel at most 255.
Rgb8 CompositingBackground(const BackgroundColor& colour) noexcept;

} // namespace wk::qzic
