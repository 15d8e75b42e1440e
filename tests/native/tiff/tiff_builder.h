#pragma once
// Hand-built TIFF files for tests: IFDs with chosen entries and strips, in either byte order.
#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "formats/tiff/tiff_decoder.h"

namespace wk::qzic::tiff {
inline void PrintTo(Result r, std::ostream* os) { *os << static_cast<std::uint32_t>(r); }
} // namespace wk::qzic::tiff

namespace wk::qzic::tiff::test {

enum TagType : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false) : bigEndian_(bigEndian) { NextIfd(); }

    // values: one per item; a RATIONAL takes numerator, denominator pairs.
    TiffBuilder& Tag(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values);
    // An entry written verbatim: the count and the 4-byte value field as given.
    TiffBuilder& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field);
    TiffBuilder& Short(std::uint16_t tag, std::uint32_t v) { return Tag(tag, kShort, {v}); }
    TiffBuilder& Long(std::uint16_t tag, std::uint32_t v) { return Tag(tag, kLong, {v}); }
    TiffBuilder& Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) { return Tag(tag, kRational, {num, den}); }
    // Width, length, bits, compression, photometric in one go.
    TiffBuilder& Image(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t compression,
                       std::uint32_t photometric);
    // Appends a strip; StripOffsets and StripByteCounts are written for all strips of the IFD
    // unless the IFD sets them itself.
    TiffBuilder& Strip(std::vector<std::uint8_t> bytes);
    // Leaves out StripByteCounts even though strips were given.
    TiffBuilder& NoByteCounts();
    // Starts the next IFD of the chain.
    TiffBuilder& NextIfd();
    // Makes the last IFD point back at the first one.
    TiffBuilder& LoopBack();

    std::vector<std::uint8_t> Build() const;

private:
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::vector<std::uint32_t> values;
        bool raw = false; // values = {count, field}
    };
    struct Ifd {
        std::vector<Entry> entries;
        std::vector<std::vector<std::uint8_t>> strips;
        bool byteCounts = true;
    };
    bool bigEndian_;
    bool loop_ = false;
    std::vector<Ifd> ifds_;
};

// A 12-byte IFD entry as it now stands in the bytes (first IFD only).
struct EntryView {
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value; // SHORT values read from the first two bytes
};
std::optional<EntryView> FindEntry(const std::vector<std::uint8_t>& file, std::uint16_t tag);

// "0001 011 1": bits MSB first, spaces ignored, the last byte padded with zeros.
std::vector<std::uint8_t> Bits(std::string_view bits);

// LZW codes packed MSB first at the widths a TIFF decoder expects (9 bits up to code 510 ...).
std::vector<std::uint8_t> LzwCodes(const std::vector<std::uint32_t>& codes);

struct Decoded {
    Result result = Result::Ok;
    ImageInfo info;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bgr;

    // Red, green, blue of one pixel.
    std::array<int, 3> Rgb(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = &bgr[y * stride + 3 * x];
        return {p[2], p[1], p[0]};
    }
    int Grey(std::uint32_t x, std::uint32_t y) const { return Rgb(x, y)[0]; }
    // One row of a bilevel image as a string: '#' black, '.' white, '?' anything else.
    std::string Row(std::uint32_t y) const;
};

Decoded Decode(std::vector<std::uint8_t>& file, const Limits& limits = {});

} // namespace wk::qzic::tiff::test
