#pragma once
// Builds EMF files record by record for the converter's tests and benchmarks: a header for a
// 96-DPI reference device (960 pixels on 254 mm), records given as 32-bit words, and EMR_EOF.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace wk::qzic::test {

class EmfBuilder {
public:
    // A picture of width × height pixels.
    EmfBuilder(std::int32_t width, std::int32_t height, std::uint16_t handles = 16) {
        const std::int32_t fw = width * 2540 / 96, fh = height * 2540 / 96;
        Words({1, 108, 0, 0, std::uint32_t(width - 1), std::uint32_t(height - 1), 0, 0, std::uint32_t(fw), std::uint32_t(fh), 0x464D4520,
               0x00010000, 0, 0, handles, 0, 0, 0, 960, 960, 254, 254, 0, 0, 0, 254000, 254000});
    }
    // One record: its type, its size from the words, the words.
    EmfBuilder& Record(std::uint32_t type, std::initializer_list<std::uint32_t> words) {
        Words({type, static_cast<std::uint32_t>(8 + 4 * words.size())});
        Words(words);
        ++records_;
        return *this;
    }
    // A record whose body is given as bytes (padded to 4); `sizeOverride` lies about its size.
    EmfBuilder& RecordBytes(std::uint32_t type, const std::vector<std::uint8_t>& body, std::uint32_t sizeOverride = 0) {
        const std::uint32_t size = static_cast<std::uint32_t>(8 + ((body.size() + 3) & ~std::size_t{3}));
        Words({type, sizeOverride ? sizeOverride : size});
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        bytes_.resize(bytes_.size() + (size - 8 - body.size()), 0);
        ++records_;
        return *this;
    }
    // Bytes as they are, for records that lie about their own size.
    EmfBuilder& Raw(std::initializer_list<std::uint32_t> words) {
        Words(words);
        return *this;
    }
    // EMR_EOF, then the header's byte and record counts.
    std::vector<std::uint8_t> Finish() {
        Record(14, {0, 0, 20});
        Put(48, static_cast<std::uint32_t>(bytes_.size()));
        Put(52, records_ + 1);
        return bytes_;
    }
    // Without EMR_EOF or fixed counts, for truncations.
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

private:
    void Words(std::initializer_list<std::uint32_t> words) {
        for (const std::uint32_t w : words)
            for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    void Put(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> bytes_;
    std::uint32_t records_ = 0;
};

inline std::uint32_t Float(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Two 16-bit values in one word (x low).
inline std::uint32_t Pair(std::int16_t x, std::int16_t y) { return std::uint16_t(x) | std::uint32_t(std::uint16_t(y)) << 16; }

} // namespace wk::qzic::test
