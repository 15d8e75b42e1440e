#include "formats/raster/exif_orientation.h"

#include <algorithm>
#include <iterator>

namespace wk::qzic {

namespace {

constexpr std::uint16_t OrientationTag = 274;
constexpr std::uint16_t ShortType = 3;
constexpr std::size_t IfdEntryBytes = 12;
constexpr std::uint8_t ExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t Marker = 0xFF, Soi = 0xD8, App1 = 0xE1, Sos = 0xDA, Eoi = 0xD9;

// The tag's value in IFD0 of a TIFF structure (the whole of a TIFF file, or the body of an Exif
// segment after its six-byte header).
std::uint16_t OrientationInTiff(ByteSpan bytes) {
    if (bytes.size() < 8) return 0;
    bool bigEndian = false;
    if (bytes[0] == 'M' && bytes[1] == 'M') bigEndian = true;
    else if (bytes[0] != 'I' || bytes[1] != 'I') return 0;
    const ByteReader r(bytes, bigEndian);
    if (r.U16(2) != 42) return 0;
    const std::uint64_t ifd = *r.U32(4);
    const auto count = r.U16(ifd);
    if (!count) return 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = ifd + 2 + std::uint64_t{i} * IfdEntryBytes;
        if (!r.Has(entry, IfdEntryBytes)) return 0;
        if (*r.U16(entry) != OrientationTag) continue;
        if (*r.U16(entry + 2) != ShortType || *r.U32(entry + 4) != 1) return 0;
        const std::uint16_t value = *r.U16(entry + 8); // a single SHORT sits left-justified
        return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
}

} // namespace

std::uint16_t TiffOrientation(ByteSpan tiff) { return OrientationInTiff(tiff); }

std::uint16_t JpegExifOrientation(ByteSpan jpeg) {
    const ByteReader r(jpeg, true);
    if (jpeg.size() < 4 || jpeg[0] != Marker || jpeg[1] != Soi) return 0;
    std::uint64_t at = 2;
    while (r.Has(at, 4)) {
        if (jpeg[at] != Marker) return 0;
        const std::uint8_t code = jpeg[at + 1];
        if (code == Marker) { // fill bytes before a marker (T.81, B.1.1.2)
            ++at;
            continue;
        }
        if (code == Sos || code == Eoi) return 0;
        const std::uint16_t length = *r.U16(at + 2); // counts itself, not the marker
        if (length < 2 || !r.Has(at + 2, length)) return 0;
        const ByteSpan body = jpeg.subspan(static_cast<std::size_t>(at + 4), length - 2u);
        if (code == App1 && body.size() >= sizeof ExifHeader &&
            std::equal(std::begin(ExifHeader), std::end(ExifHeader), body.begin()))
            return OrientationInTiff(body.subspan(sizeof ExifHeader));
        at += 2 + std::uint64_t{length};
    }
    return 0;
}

} // namespace wk::qzic
