#pragma once
// Hand-built WMF and EMF bytes for the tests: records are appended in call order and the
// header's size and largest-record fields follow what was appended.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wk::qzic::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, static_cast<std::uint16_t>(v));
    Set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline std::uint16_t Get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
inline std::uint32_t Get32(const Bytes& b, std::size_t at) { return Get16(b, at) | std::uint32_t{Get16(b, at + 2)} << 16; }

class WmfWriter {
public:
    WmfWriter() {
        for (std::uint16_t w : {1, 9, 0x0300}) Put16(bytes_, w);
        Put32(bytes_, 0);
        Put16(bytes_, 0);
        Put32(bytes_, 0);
        Put16(bytes_, 0);
    }
    // Parameters in record order (the reverse of the GDI call). Returns the record's offset.
    std::size_t Record(std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        return Raw(function, Bytes(), params);
    }
    // A record whose parameter words are followed by raw bytes (a DIB).
    std::size_t Raw(std::uint16_t function, const Bytes& tail, std::initializer_list<std::uint16_t> params = {}) {
        const std::size_t at = bytes_.size();
        const std::size_t words = 3 + params.size() + (tail.size() + 1) / 2;
        Put32(bytes_, static_cast<std::uint32_t>(words));
        Put16(bytes_, function);
        for (std::uint16_t p : params) Put16(bytes_, p);
        bytes_.insert(bytes_.end(), tail.begin(), tail.end());
        if (tail.size() % 2) bytes_.push_back(0);
        largest_ = std::max<std::uint32_t>(largest_, static_cast<std::uint32_t>(words));
        return at;
    }
    std::size_t WindowOrg(std::int16_t x, std::int16_t y) { return Record(0x020B, {U(y), U(x)}); }
    std::size_t WindowExt(std::int16_t x, std::int16_t y) { return Record(0x020C, {U(y), U(x)}); }
    std::size_t LineTo(std::int16_t x, std::int16_t y) { return Record(0x0213, {U(y), U(x)}); }

    // The size of the handle table that playback sets up for the object records.
    void Objects(std::uint16_t count) { objects_ = count; }

    // The bits with an end record and a matching header.
    Bytes Finish(bool endRecord = true) {
        Bytes out = bytes_;
        if (endRecord) {
            Put32(out, 3);
            Put16(out, 0);
        }
        Set32(out, 6, static_cast<std::uint32_t>(out.size() / 2));
        Set16(out, 10, objects_);
        Set32(out, 12, std::max<std::uint32_t>(largest_, 3));
        return out;
    }

    static std::uint16_t U(std::int16_t v) { return static_cast<std::uint16_t>(v); }

private:
    Bytes bytes_;
    std::uint32_t largest_ = 0;
    std::uint16_t objects_ = 0;
};

// A bottom-up BITMAPINFOHEADER followed by its colour table and zeroed pixel rows.
inline Bytes Dib(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t compression = 0,
                 std::uint32_t colorsUsed = 0) {
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, bitCount);
    Put32(b, compression);
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bitCount + 31) / 32 * 4;
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    Put32(b, stride * rows);
    Put32(b, 3780);
    Put32(b, 3780);
    Put32(b, colorsUsed);
    Put32(b, 0);
    std::uint32_t entries = colorsUsed;
    if (entries == 0 && bitCount <= 8) entries = 1u << bitCount;
    if (compression == 3) entries += 3; // the three masks take the place of three entries
    b.resize(b.size() + entries * 4 + std::size_t{stride} * rows, 0);
    return b;
}

// A SRCCOPY DIBSTRETCHBLT of `dib`, source sw x sh at 0, 0, destination (x, y, w, h).
inline std::size_t DibStretchBlt(WmfWriter& w, const Bytes& dib, std::int16_t x, std::int16_t y, std::int16_t dw,
                                 std::int16_t dh, std::int16_t sw, std::int16_t sh, std::uint32_t rop = 0x00CC0020) {
    using U = std::uint16_t;
    return w.Raw(0x0B41, dib,
                 {U(rop), U(rop >> 16), U(sh), U(sw), 0, 0, WmfWriter::U(dh), WmfWriter::U(dw), WmfWriter::U(y),
                  WmfWriter::U(x)});
}

inline Bytes PlaceableHeader(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::uint16_t upi,
                             bool withChecksum = true) {
    Bytes h;
    Put32(h, 0x9AC6CDD7);
    Put16(h, 0);
    for (std::int16_t v : {l, t, r, b}) Put16(h, static_cast<std::uint16_t>(v));
    Put16(h, upi);
    Put32(h, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= Get16(h, i);
    Put16(h, withChecksum ? sum : 0);
    return h;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An EMR_HEADER of 108 bytes with the frame (0.01 mm) and reference device, then EMR_EOF.
struct EmfSpec {
    std::int32_t frame[4] = {0, 0, 2540, 2540};
    std::int32_t devicePixels[2] = {1920, 1080};
    std::int32_t deviceMillimetres[2] = {508, 286};
    bool emfPlus = false;
    std::int32_t logicalDpi = 96;
};

inline Bytes Emf(const EmfSpec& s) {
    Bytes b;
    Put32(b, 1);
    Put32(b, 108);
    for (int i = 0; i < 4; ++i) Put32(b, 0);                                        // bounds
    for (std::int32_t v : s.frame) Put32(b, static_cast<std::uint32_t>(v));           // frame
    Put32(b, 0x464D4520);                                                           // signature
    Put32(b, 0x10000);                                                              // version
    Put32(b, 0);                                                                    // bytes, set below
    Put32(b, 0);                                                                    // records
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (std::int32_t v : s.devicePixels) Put32(b, static_cast<std::uint32_t>(v));
    for (std::int32_t v : s.deviceMillimetres) Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    if (s.emfPlus) {
        // EMR_GDICOMMENT holding the EMF+ header record (MS-EMFPLUS 2.3.3.3).
        Put32(b, 70);
        Put32(b, 44);
        Put32(b, 32);
        Put32(b, 0x2B464D45);
        Put16(b, 0x4001);
        Put16(b, 1); // dual
        Put32(b, 28);
        Put32(b, 16);
        Put32(b, 0xDBC01002);
        Put32(b, 1);
        Put32(b, static_cast<std::uint32_t>(s.logicalDpi));
        Put32(b, static_cast<std::uint32_t>(s.logicalDpi));
    }
    Put32(b, 14);
    Put32(b, 20);
    Put32(b, 0);
    Put32(b, 16);
    Put32(b, 20);
    Set32(b, 48, static_cast<std::uint32_t>(b.size()));
    return b;
}

} // namespace wk::qzic::test
