#include "tests/native/tiff/tiff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace wk::qzic::tiff::test {
namespace {

// Appends numbers in the chosen byte order. The vector is public because its current size serves
// Build as the file offset of whatever is written next.
class Writer {
public:
    explicit Writer(bool bigEndian) : bigEndian_(bigEndian) {}
    std::vector<std::uint8_t> bytes;

    // The cast keeps the low 8 bits, which lets U16 and U32 pass shifted values without masking
    // them.
    void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        if (bigEndian_) { U8(v >> 8); U8(v); } else { U8(v); U8(v >> 8); }
    }
    void U32(std::uint32_t v) {
        if (bigEndian_) { U16(v >> 16); U16(v); } else { U16(v); U16(v >> 16); }
    }
    // Must agree with ItemSize: types other than BYTE, ASCII and SHORT take four bytes. A RATIONAL
    // is written as separate LONG halves.
    void Item(std::uint16_t type, std::uint32_t v) {
        if (type == kShort) U16(v);
        else if (type == kByte || type == kAscii) U8(v);
        else U32(v);
    }
    // Overwrites four bytes that already exist, so at + 4 may not exceed the current size. The
    // temporary Writer puts them in the same byte order.
    void Put32(std::size_t at, std::uint32_t v) {
        Writer w(bigEndian_);
        w.U32(v);
        std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // TIFF wants offsets on even addresses; one zero byte is added when the size is odd.
    void Align() {
        if (bytes.size() % 2) U8(0);
    }

private:
    bool bigEndian_;
};

// For RATIONAL this is the size of one half; Build doubles it.
std::uint32_t ItemSize(std::uint16_t type) {
    switch (type) {
    case kByte: case kAscii: return 1;
    case kShort: return 2;
    default: return 4;
    }
}

} // namespace

TiffBuilder& TiffBuilder::Tag(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
    auto& entries = ifds_.back().entries;
    // The last call for a tag wins within the current IFD. Tests rely on this to alter one
    // property of a finished image.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; }),
                  entries.end());
    entries.push_back({tag, type, std::move(values)});
    return *this;
}

TiffBuilder& TiffBuilder::Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
    Tag(tag, type, {count, field});
    // Tag has just appended this entry, so it is the last one. The flag makes Build copy the two
    // numbers instead of treating them as values.
    ifds_.back().entries.back().raw = true;
    return *this;
}

TiffBuilder& TiffBuilder::Image(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                std::uint32_t compression, std::uint32_t photometric) {
    Long(256, width);
    Long(257, height);
    Short(258, bits);
    Short(259, compression);
    return Short(262, photometric);
}

TiffBuilder& TiffBuilder::Strip(std::vector<std::uint8_t> bytes) {
    ifds_.back().strips.push_back(std::move(bytes));
    return *this;
}

TiffBuilder& TiffBuilder::NoByteCounts() {
    // Stops only the generated entry; a 279 entry set through Tag or Raw is still written.
    ifds_.back().byteCounts = false;
    return *this;
}

TiffBuilder& TiffBuilder::NextIfd() {
    // The constructor calls this too, so there is an IFD to fill from the start.
    ifds_.emplace_back();
    return *this;
}

TiffBuilder& TiffBuilder::LoopBack() {
    loop_ = true;
    return *this;
}

std::vector<std::uint8_t> TiffBuilder::Build() const {
    Writer w(bigEndian_);
    w.U8(bigEndian_ ? 'M' : 'I');
    w.U8(bigEndian_ ? 'M' : 'I');
    w.U16(42);
    w.U32(0); // first IFD, patched below
    // Position of the link waiting for the next IFD's offset: first the header field at byte 4,
    // later the four bytes that end each IFD.
    std::size_t linkAt = 4;
    std::uint32_t firstIfd = 0;

    for (const Ifd& ifd : ifds_) {
        // Works on a copy, so the generated strip entries never enter the builder and a second
        // Build gives the same bytes.
        std::vector<Entry> entries = ifd.entries;
        auto has = [&](std::uint16_t tag) {
            return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; });
        };
        if (!ifd.strips.empty()) {
            std::vector<std::uint32_t> offsets, counts;
            for (const auto& strip : ifd.strips) {
                w.Align();
                offsets.push_back(static_cast<std::uint32_t>(w.bytes.size()));
                counts.push_back(static_cast<std::uint32_t>(strip.size()));
                w.bytes.insert(w.bytes.end(), strip.begin(), strip.end());
            }
            // An entry set by the test takes precedence, but the strip bytes have been written all
            // the same.
            if (!has(273)) entries.push_back({273, kLong, offsets});
            if (!has(279) && ifd.byteCounts) entries.push_back({279, kLong, counts});
        }
        // TIFF requires ascending tags. Sorting before the offsets are collected also keeps
        // valueOffsets parallel to entries.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

        // Values that do not fit the 4-byte field go in front of the IFD.
        std::vector<std::uint32_t> valueOffsets;
        for (const Entry& e : entries) {
            const std::uint32_t count = e.type == kRational ? static_cast<std::uint32_t>(e.values.size() / 2)
                                                            : static_cast<std::uint32_t>(e.values.size());
            // Three SHORTs take 6 bytes and go outside, two take 4 and stay in the field. Zero can
            // stand for "inline" because the header occupies the first 8 bytes, so no real offset
            // is 0.
            if (e.raw || std::uint64_t{count} * ItemSize(e.type) * (e.type == kRational ? 2 : 1) <= 4) {
                valueOffsets.push_back(0);
                continue;
            }
            w.Align();
            valueOffsets.push_back(static_cast<std::uint32_t>(w.bytes.size()));
            for (std::uint32_t v : e.values) w.Item(e.type == kRational ? std::uint16_t{kLong} : e.type, v);
        }
        w.Align();
        const auto at = static_cast<std::uint32_t>(w.bytes.size());
        if (firstIfd == 0) firstIfd = at;
        w.Put32(linkAt, at);
        w.U16(static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            w.U16(e.tag);
            w.U16(e.type);
            if (e.raw) {
                w.U32(e.values[0]);
                w.U32(e.values[1]);
                continue;
            }
            w.U32(e.type == kRational ? static_cast<std::uint32_t>(e.values.size() / 2)
                                      : static_cast<std::uint32_t>(e.values.size()));
            if (valueOffsets[i] != 0) {
                w.U32(valueOffsets[i]);
            } else {
                // Short values are left-justified in the field and padded with zeros: SHORT 3
                // becomes 00 03 00 00 in big-endian and 03 00 00 00 in little-endian order.
                const std::size_t start = w.bytes.size();
                for (std::uint32_t v : e.values) w.Item(e.type, v);
                while (w.bytes.size() < start + 4) w.U8(0);
            }
        }
        linkAt = w.bytes.size();
        w.U32(0);
    }
    // After the loop linkAt is the last IFD's link. With one IFD this makes it point to itself.
    if (loop_) w.Put32(linkAt, firstIfd);
    return w.bytes;
}

// Expects a file with a complete header and first IFD, since nothing is range-checked here.
std::optional<EntryView> FindEntry(const std::vector<std::uint8_t>& file, std::uint16_t tag) {
    const bool be = file[0] == 'M';
    auto u16 = [&](std::size_t at) {
        return be ? std::uint32_t{file[at]} << 8 | file[at + 1] : std::uint32_t{file[at + 1]} << 8 | file[at];
    };
    auto u32 = [&](std::size_t at) { return be ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); };
    const std::size_t ifd = u32(4);
    const std::uint32_t n = u16(ifd);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The entries follow the 2-byte count, 12 bytes each.
        const std::size_t e = ifd + 2 + 12 * i;
        if (u16(e) != tag) continue;
        const auto type = static_cast<std::uint16_t>(u16(e + 2));
        return EntryView{type, u32(e + 4), type == kShort ? u16(e + 8) : u32(e + 8)};
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Bits(std::string_view bits) {
    std::vector<std::uint8_t> out;
    int n = 0;
    for (char c : bits) {
        // Characters other than 0 and 1 act as separators and use up no bit position, so "0001 011
        // 1" becomes the single byte 0x17.
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

std::vector<std::uint8_t> LzwCodes(const std::vector<std::uint32_t>& codes) {
    std::string bits;
    unsigned width = 9;
    std::uint32_t counter = 258; // the decoder's count of codes since the last Clear
    for (std::uint32_t code : codes) {
        for (int b = static_cast<int>(width) - 1; b >= 0; --b) bits += ((code >> b) & 1) ? '1' : '0';
        // Clear is itself written at the old width; only the codes after it return to 9 bits.
        if (code == 256) {
            width = 9;
            // After the 254th code since Clear the counter reaches 512, so the next code takes 10
            // bits. The width stops growing at 12.
            counter = 258;
        } else if (++counter == (1u << width) && width < 12) {
            ++width;
        }
    }
    return Bits(bits);
}

std::string Decoded::Row(std::uint32_t y) const {
    std::string s;
    for (std::uint32_t x = 0; x < info.width; ++x) {
        const auto c = Rgb(x, y);
        s += c == std::array<int, 3>{0, 0, 0} ? '#' : c == std::array<int, 3>{255, 255, 255} ? '.' : '?';
    }
    return s;
}

namespace {

// Every decode of these tests is checked against the banded one, on the bytes as they were before
// (decoding may patch them): the same result, the same size and, when it succeeds, the same rows,
// handed on top to bottom; when it fails, never all of them.
void ExpectBandsAlike(std::vector<std::uint8_t> file, const Limits& limits, const Decoded& whole) {
    ImageInfo info;
    std::vector<std::uint8_t> rows;
    std::size_t rowBytes = 0;
    const auto sink = [&](const std::uint8_t* band, std::uint32_t count, std::size_t stride) {
        rowBytes = stride;
        rows.insert(rows.end(), band, band + stride * count);
    };
    std::vector<std::uint8_t> probe = file;
    const Result result = DecodeTiffRows(file, info, sink, limits);
    EXPECT_EQ(result, whole.result);
    if (result != Result::Ok || whole.result != Result::Ok) {
        ImageInfo size;
        if (ReadTiffInfo(probe, size, limits) == Result::Ok) {
            EXPECT_LT(rows.size(), std::size_t{size.height} * BgrStride(size.width) + (size.height == 0));
        }
        return;
    }
    EXPECT_EQ(info.width, whole.info.width);
    EXPECT_EQ(info.height, whole.info.height);
    EXPECT_EQ(info.dpi, whole.info.dpi);
    EXPECT_EQ(rowBytes, whole.stride);
    EXPECT_TRUE(rows == whole.bgr) << "banded rows differ from the whole raster";
}

} // namespace

Decoded Decode(std::vector<std::uint8_t>& file, const Limits& limits) {
    std::vector<std::uint8_t> original;
    // Decoding the whole raw image first may need more than the windowed decode the bands use.
    if (limits.streamRows) original = file;
    Decoded d;
    const auto allocate = [&](std::uint32_t, std::uint32_t height, std::size_t stride) {
        d.stride = stride;
        d.bgr.assign(stride * height, 0xCD); // padding must be overwritten
        return d.bgr.data();
    };
    d.result = DecodeTiff(file, d.info, allocate, limits);
    if (limits.streamRows) ExpectBandsAlike(std::move(original), limits, d);
    return d;
}

} // namespace wk::qzic::tiff::test
