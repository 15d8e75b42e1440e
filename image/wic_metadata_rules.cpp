/*
 * Turns frame metadata into decoding decisions: the PNG background, whether CMYK samples are
 * inverted, and the orientation. Values are fetched through MetadataValue and judged by their
 * variant type, and an unexpected type falls back to a default.
 */
#include "image/wic_metadata_rules.h"

#include "image/wic_frame.h"
#include "image/format_key.h"
#include "formats/raster/exif_orientation.h"

#include <algorithm>

namespace wk::qzic {

namespace {

// The component hands out a metadata block as a nested query reader, so VT_UNKNOWN means the
// segment is present.
bool IsNestedReader(IWICMetadataQueryReader* reader, const wchar_t* name) {
    return MetadataValue(reader, name).get().vt == VT_UNKNOWN;
}

std::uint32_t EightBitSample(std::uint32_t sample, bool sixteenBit) {
    // Rounds to nearest: 32768 gives 128 and 65535 gives 255. The largest product still fits 32
    // bits.
    return sixteenBit ? (sample * 255 + 32767) / 65535 : sample;
}

std::uint8_t Channel(std::uint32_t value) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255)); }

} // namespace

void ApplyPngBackground(IWICMetadataQueryReader* reader, bool sixteenBitSamples, RasterPart& raster) {
    const MetadataValue value(reader, L"/bKGD/BackgroundColor");
    const PROPVARIANT& v = value.get();
    if (v.vt == VT_UI1 || v.vt == VT_UI2) {
        const std::uint32_t index = v.vt == VT_UI1 ? v.bVal : v.uiVal;
        // The palette must already be filled and not yet composited, since the entry is taken as
        // stored.
        if (index >= raster.paletteCount || !raster.palette) return;
        const std::uint32_t entry = raster.palette[index];
        // Entries are 0xAARRGGBB: 0xFF336699 gives red 0x33, green 0x66, blue 0x99.
        raster.background = {entry >> 16 & 0xFF, entry >> 8 & 0xFF, entry & 0xFF};
    } else if (v.vt == (VT_VECTOR | VT_UI2) && v.caui.cElems > 2 && v.caui.pElems) {
        const USHORT* samples = v.caui.pElems;
        raster.background = {EightBitSample(samples[0], sixteenBitSamples),
                             EightBitSample(samples[1], sixteenBitSamples),
                             EightBitSample(samples[2], sixteenBitSamples)};
    }
}

bool HoldsInvertedCmyk(IWICMetadataQueryReader* reader) {
    return !IsNestedReader(reader, L"/app0") && !IsNestedReader(reader, L"/app13");
}

std::uint16_t ExifOrientation(IWICMetadataQueryReader* reader, std::uint32_t format, ByteSpan file) {
    const wchar_t* query = format == FormatJpeg ? L"/app1/ifd/{ushort=274}"
                           : format == FormatTiff ? L"/ifd/{ushort=274}"
                                                  : nullptr;
    if (!query) return 1;
    const MetadataValue value(reader, query);
    const PROPVARIANT& v = value.get();
    std::uint16_t orientation = 0;
    // The file's bytes are searched only when the query gave nothing; a value of another type
    // leaves 0, which ends as 1.
    if (v.vt == VT_UI2) orientation = v.uiVal;
    else if (v.vt == VT_EMPTY) orientation = format == FormatJpeg ? JpegExifOrientation(file) : TiffOrientation(file);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

Rgb8 CompositingBackground(const BackgroundColor& colour) noexcept {
    return {Channel(colour.red), Channel(colour.green), Channel(colour.blue)};
}

} // namespace wk::qzic
