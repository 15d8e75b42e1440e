// LZW (Compression 5) as TIFF 6.0 section 13 writes it: MSB-first codes of 9 to 12 bits,
// widths switching one code early.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "formats/tiff/decompressor.h"
#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {
namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEoi = 257;
constexpr std::uint32_t kFirstEntry = 258;
constexpr std::uint32_t kTableSize = 4096;

// MSB-first codes from a 64-bit window. The width is the decoder's to keep: it follows the
// table's next entry, which the decoder holds anyway.
class CodeReader {
public:
    explicit CodeReader(std::span<const std::uint8_t> bytes) : p_(bytes.data()), end_(p_ + bytes.size()) {}

    // A code that the remaining bytes cannot complete reads as EOI.
    std::uint32_t Next(unsigned width) {
        if (!Holds(width)) return kEoi;
        bits_ -= width;
        return static_cast<std::uint32_t>(acc_ >> bits_) & ((1u << width) - 1);
    }
    std::uint32_t Peek(unsigned width) {
        if (!Holds(width)) return kEoi;
        return static_cast<std::uint32_t>(acc_ >> (bits_ - width)) & ((1u << width) - 1);
    }

private:
    bool Holds(unsigned width) {
        if (bits_ >= width) return true;
        Refill();
        return bits_ >= width;
    }

    void Refill() {
        if (end_ - p_ >= 8) {
            // Whole bytes at once: as many as the 64-bit window takes.
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            const unsigned take = (64 - bits_) / 8;
            acc_ = take == 8 ? word : acc_ << (8 * take) | word >> (64 - 8 * take);
            p_ += take;
            bits_ += 8 * take;
        }
        while (bits_ <= 56 && p_ < end_) {
            acc_ = acc_ << 8 | *p_++;
            bits_ += 8;
        }
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t acc_ = 0;
    unsigned bits_ = 0;
};

// Every string in the table is a run of bytes already written in this strip: entry k is the
// previous string followed by the first byte of the next one, which lie side by side in the
// output. So an entry is its output offset and length, and decoding copies forward. Its first
// eight bytes are kept in the entry too (zeros past the length): most strings are that short,
// and copying them out of the output would read bytes that were stored a moment before, which
// the processor cannot forward from a store of another size or position.
struct Entry {
    std::uint64_t offset;
    std::uint64_t head;
    std::uint32_t length;
};

// Byte k of a head as it lies in memory.
constexpr unsigned ByteShift(std::uint32_t k) {
    return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

// The head of a string followed by one byte.
inline std::uint64_t Extend(std::uint64_t head, std::uint32_t length, std::uint8_t byte) {
    return length < 8 ? head | std::uint64_t{byte} << ByteShift(length) : head;
}
inline std::uint8_t FirstByte(std::uint64_t head) { return static_cast<std::uint8_t>(head >> ByteShift(0)); }

class Lzw final : public Decompressor {
public:
    explicit Lzw(const TiffImage& image)
        : table_(kTableSize) {
        for (std::uint32_t byte = 0; byte < 256; ++byte)
            table_[byte] = Entry{0, Extend(0, 0, static_cast<std::uint8_t>(byte)), 1};
        // The differencing itself is undone row by row before conversion (pixel_convert.h).
        if (image.predictor == 2) {
            if (image.samplesPerPixel == 1 && image.bitsPerPixel != 8) Fail(Result::Unsupported);
            if (image.uniformBits != 8) Fail(Result::Malformed);
        }
    }

    void Strip(const StripInput& input, RawRows& raw) override {
        std::uint64_t budget = input.budget;
        raw.rowStart += budget; // the strip loop keeps the budget inside what the buffer holds
        // Offsets below are relative to the held part of the buffer, which stays put for the strip.
        const std::uint64_t base = raw.base();
        std::uint8_t* const out = raw.At(base);
        const std::uint64_t size = raw.held() - base;
        std::uint64_t w = raw.writePos - base;
        const std::uint64_t end = w + budget;
        // A string ending at or before this needs neither the budget's check nor the buffer's.
        const std::uint64_t unchecked = std::min(end, size >= kSlack ? size - kSlack : 0);
        Entry* const table = table_.data();
        CodeReader codes(input.bytes);

        if (codes.Next(9) != kClear) Fail(Result::Malformed);
        for (;;) {
            // Right after a Clear: skip further Clears, then one literal byte.
            std::uint32_t code;
            do code = codes.Next(9); while (code == kClear);
            if (code == kEoi || w == end) break;
            out[w] = static_cast<std::uint8_t>(code);
            std::uint64_t prevStart = w++;
            std::uint32_t prevLength = 1;
            std::uint64_t prevHead = Extend(0, 0, static_cast<std::uint8_t>(code));
            std::uint32_t next = kFirstEntry;
            // Codes widen once the entry they could name next needs the wider code (TIFF's
            // early change); at 12 bits, the code read with the table one short of full must
            // be Clear or EOI.
            unsigned width = 9;
            std::uint32_t widenAt = 510;

            for (;;) {
                code = codes.Next(width);
                if (code - kClear < 2) break;
                Entry e;
                if (code < next) {
                    e = table[code];
                } else if (code == next) {
                    // The previous string and its own first byte: which is written at w first,
                    // so the copy below reads it back in order.
                    e = Entry{prevStart, Extend(prevHead, prevLength, FirstByte(prevHead)), prevLength + 1};
                } else {
                    Fail(Result::Malformed);
                }
                const std::uint32_t length = e.length;
                if (w + length <= unchecked) {
                    std::memcpy(out + w, &e.head, 8);
                    if (length > 8) CopyWords(out + w + 8, out + e.offset + 8, length - 8);
                } else {
                    if (length > end - w) Fail(Result::Malformed);
                    PutChecked(out, size, w, e.head, length);
                    if (length > 8) CopyChecked(out, size, w + 8, e.offset + 8, length - 8);
                }
                table[next] = Entry{prevStart, Extend(prevHead, prevLength, FirstByte(e.head)), prevLength + 1};
                if (next++ == widenAt) {
                    if (width < 12) {
                        ++width;
                        widenAt = width == 12 ? kTableSize - 3 : widenAt * 2 + 2;
                    } else if (const std::uint32_t last = codes.Peek(12); last - kClear >= 2) {
                        Fail(Result::Malformed);
                    }
                }
                prevStart = w;
                prevLength = length;
                prevHead = e.head;
                w += length;
            }
            if (code == kEoi) break;
        }
        // Copies may have run up to kSlack bytes past the output; that space must read as 0.
        if (w < size) std::memset(out + w, 0, static_cast<std::size_t>(std::min<std::uint64_t>(kSlack, size - w)));
        raw.writePos = base + w;
    }

private:
    static constexpr std::uint64_t kSlack = 8;

    // Writes the first min(n, 8) bytes of a string from its head: one word where it fits (the
    // bytes past the string are overwritten by what follows, or cleared at the strip's end).
    static void PutChecked(std::uint8_t* out, std::uint64_t size, std::uint64_t to, std::uint64_t head, std::uint32_t n) {
        if (to + kSlack <= size) {
            std::memcpy(out + to, &head, 8);
        } else {
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 8); ++i)
                out[to + i] = static_cast<std::uint8_t>(head >> ByteShift(i));
        }
    }

    // Copies n bytes of a table string forward in 8-byte words. The string starts at least eight
    // bytes before `to`, so every word reads bytes already written; the words may run up to
    // kSlack bytes beyond, where nothing has been decoded yet.
    static void CopyWords(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, from + i, 8);
            std::memcpy(to + i, &word, 8);
        }
    }

    static void CopyChecked(std::uint8_t* out, std::uint64_t size, std::uint64_t to, std::uint64_t from, std::uint32_t n) {
        if (to + n + kSlack <= size) {
            CopyWords(out + to, out + from, n);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) out[to + i] = out[from + i];
        }
    }

    std::vector<Entry> table_;
};

} // namespace

std::unique_ptr<Decompressor> MakeLzwDecompressor(const TiffImage& image) { return std::make_unique<Lzw>(image); }

} // namespace wk::qzic::tiff
