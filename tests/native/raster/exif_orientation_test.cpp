// The Orientation tag read from a JPEG's Exif segment and from a TIFF's first IFD, and every way
// the bytes may fail to give one.
#include <gtest/gtest.h>

#include "formats/raster/exif_orientation.h"

#include <cstdint>
#include <vector>

namespace wk::qzic {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes only the low 16 bits of v, in the byte order asked for: 274 (0x0112) becomes 01 12
// big-endian and 12 01 little-endian.
void Put16(Bytes& b, std::uint32_t v, bool big) {
    if (big) b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}
// Put16 orders only the bytes within a half, so the halves are ordered here: 8 becomes 00 00 00 08
// or 08 00 00 00.
void Put32(Bytes& b, std::uint32_t v, bool big) {
    if (big) {
        Put16(b, v >> 16, true);
        Put16(b, v & 0xFFFF, true);
    } else {
        Put16(b, v & 0xFFFF, false);
        Put16(b, v >> 16, false);
    }
}

struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// A TIFF header and IFD0 with the entries, directly after the header.
Bytes Tiff(bool big, std::vector<Entry> entries, std::uint32_t ifdOffset = 8) {
    Bytes b = big ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Put16(b, 42, big);
    // The offset changes only what the header says. The IFD still starts at byte 8, so another
    // value points the reader away from it.
    Put32(b, ifdOffset, big);
    Put16(b, static_cast<std::uint32_t>(entries.size()), big);
    for (const Entry& e : entries) {
        Put16(b, e.tag, big);
        Put16(b, e.type, big);
        Put32(b, e.count, big);
        if (e.type == 3) { // a SHORT sits in the first two bytes of the value field
            Put16(b, e.value, big);
            // Fills the value field so that the entry stays 12 bytes long. A big-endian 3 must be
            // 00 03 00 00; Put32 would give 00 00 00 03, whose first two bytes read as 0.
            Put16(b, 0, big);
        } else {
            Put32(b, e.value, big);
        }
    }
    Put32(b, 0, big); // no next IFD
    return b;
}

Bytes Segment(std::uint8_t marker, const Bytes& body) {
    Bytes b{0xFF, marker};
    // The length is big-endian whatever the TIFF's order, and counts its own two bytes but not the
    // marker: the 14-byte JFIF body gets 16.
    Put16(b, static_cast<std::uint32_t>(body.size() + 2), true);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Exif(const Bytes& tiff) {
    Bytes body{'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, body);
}

Bytes Jpeg(std::initializer_list<Bytes> segments) {
    Bytes b{0xFF, 0xD8};
    for (const Bytes& s : segments) b.insert(b.end(), s.begin(), s.end());
    const Bytes tail{0xFF, 0xD9};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

const Bytes Jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
const Bytes Scan = Segment(0xDA, {1, 1, 0, 0, 63, 0});
// Tag 256 sorts before 274, so in the two-entry tables the reader has to pass it to reach the
// orientation.
constexpr Entry Width{256, 3, 1, 45};
Entry Orientation(std::uint32_t v) { return {274, 3, 1, v}; }

// An expected 0 stands for no usable orientation, whatever the reason.
struct Case {
    const char* what;
    Bytes bytes;
    std::uint16_t expected;
};

TEST(ExifOrientation, JpegSegments) {
    Bytes truncated = Jpeg({Jfif, Exif(Tiff(false, {Orientation(6)}))});
    // The 8 bytes are EOI (2), the next-IFD offset (4) and the last 2 of the entry. The 6 itself
    // survives, but in an incomplete entry.
    truncated.resize(truncated.size() - 8); // the end of the IFD and of the segment is missing
    Bytes longSegment = Jpeg({Exif(Tiff(false, {Orientation(6)}))});
    // Index 5 is the low byte of the length, after SOI, the marker and the high byte: 34 becomes
    // 74 in a 40-byte file, without a carry.
    longSegment[5] += 40; // its length now runs past the file
    const Case cases[] = {
        {"little-endian after JFIF", Jpeg({Jfif, Exif(Tiff(false, {Width, Orientation(6)}))}), 6},
        {"big-endian", Jpeg({Exif(Tiff(true, {Orientation(3)}))}), 3},
        {"every value", Jpeg({Exif(Tiff(true, {Orientation(8)}))}), 8},
        {"fill bytes before the marker", [] {
             Bytes b = Jpeg({Exif(Tiff(false, {Orientation(5)}))});
             // Index 2 lies between SOI and the APP1 marker, so the file begins FF D8 FF FF E1.
             b.insert(b.begin() + 2, 0xFF);
             return b;
         }(), 5},
        {"no Exif segment", Jpeg({Jfif}), 0},
        {"no orientation tag", Jpeg({Exif(Tiff(false, {Width}))}), 0},
        {"value 0", Jpeg({Exif(Tiff(false, {Orientation(0)}))}), 0},
        {"value 9", Jpeg({Exif(Tiff(false, {Orientation(9)}))}), 0},
        {"type LONG", Jpeg({Exif(Tiff(false, {{274, 4, 1, 6}}))}), 0},
        {"count 2", Jpeg({Exif(Tiff(false, {{274, 3, 2, 6}}))}), 0},
        {"IFD beyond the segment", Jpeg({Exif(Tiff(false, {Orientation(6)}, 4000))}), 0},
        {"file cut off inside the IFD", truncated, 0},
        {"segment longer than the file", longSegment, 0},
        {"Exif after the first scan", Jpeg({Scan, Exif(Tiff(false, {Orientation(6)}))}), 0},
        {"an APP1 that is not Exif", Jpeg({Segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/'})}), 0},
        {"not a JPEG", Tiff(false, {Orientation(6)}), 0},
        {"only SOI", {0xFF, 0xD8}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(JpegExifOrientation(c.bytes), c.expected) << c.what;
}

TEST(ExifOrientation, TiffFirstIfd) {
    // These files go in without a JPEG around them. The offset 1u << 31 is one more than a signed
    // 32-bit integer holds, so it also tries the reader's offset arithmetic.
    const Case cases[] = {
        {"little-endian", Tiff(false, {Width, Orientation(7)}), 7},
        {"big-endian", Tiff(true, {Orientation(2)}), 2},
        {"absent", Tiff(false, {Width}), 0},
        {"IFD offset past the end", Tiff(true, {Orientation(2)}, 1u << 31), 0},
        {"bad byte order", [] {
             Bytes b = Tiff(false, {Orientation(6)});
             b[0] = 'X';
             return b;
         }(), 0},
        {"header only", {'I', 'I', 42, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TiffOrientation(c.bytes), c.expected) << c.what;
}

} // namespace
} // namespace wk::qzic
