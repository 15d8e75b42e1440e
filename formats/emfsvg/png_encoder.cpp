/*
 * Packs RGBA pixels into a PNG and, for embedding, into a base64 data URI. EncodePng puts a filter
 * byte before each row, has ZlibCompress shrink the result and wraps it in chunks that carry their
 * length and CRC. ZlibCompress looks for repeats through hash chains and sends literals and
 * matches through BitWriter. The bit writer and the big-endian PutU32 append to the same vector,
 * so the bits must be flushed before the checksum goes in.
 */
#include "formats/emfsvg/png_encoder.h"

#include <algorithm>
#include <array>

namespace wk::qzic::emfsvg {

namespace {

// Entry n is the CRC remainder of the byte n, worked out bit by bit with the reflected polynomial.
// The table is built on the first call and reused afterwards.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the CRC covers type and data, which is why `start` is
// taken after the length is written. `type` must supply four characters.
void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i) crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    PutU32(out, crc ^ 0xFFFFFFFFu);
}

// Bits into a byte stream, least significant first (RFC 1951 3.1.1).
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // `value` must have no bits set above `count`, as it is ORed in unmasked. Fewer than 8 bits
    // stay pending between calls, so the 64-bit accumulator has room for any 32-bit value. Bits(1,
    // 1) then Bits(1, 2) leave binary 011.
    void Bits(std::uint32_t value, int count) {
        acc_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void Code(std::uint32_t code, int length) {
        // Reversed, because Bits sends the lowest bit first: code 001 of length 3 goes in as 100.
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed = reversed << 1 | ((code >> i) & 1);
        Bits(reversed, length);
    }
    // Pads the last byte with zero bits; what follows in the vector starts on a byte boundary.
    void Flush() {
        if (used_) out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        used_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int used_ = 0;
};

// The fixed literal/length code (RFC 1951 3.2.6).
void Literal(BitWriter& bits, std::uint32_t symbol) {
    // The code length depends on the range: 'A' (65) is 0x71 in 8 bits, and the end mark 256 is
    // seven zeros.
    if (symbol < 144) bits.Code(0x30 + symbol, 8);
    else if (symbol < 256) bits.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) bits.Code(symbol - 256, 7);
    else bits.Code(0xC0 + symbol - 280, 8);
}

// Entry l belongs to symbol 257 + l and covers the lengths from its base up, the extra bits giving
// the offset. Length 258 has an entry of its own without extra bits.
constexpr std::uint16_t LengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Match(BitWriter& bits, std::uint32_t length, std::uint32_t distance) {
    // Searching from the top finds the largest base that fits, and ends because length is at least
    // 3. Length 20 stops at base 19, l = 12: symbol 269, then 1 in two extra bits.
    int l = 28;
    while (LengthBase[l] > length) --l;
    Literal(bits, 257 + static_cast<std::uint32_t>(l));
    bits.Bits(length - LengthBase[l], LengthExtra[l]);
    // Distance 100 stops at base 97, d = 13, and sends 3 in five extra bits. Distance codes all
    // have 5 bits in the fixed code.
    int d = 29;
    while (DistanceBase[d] > distance) --d;
    bits.Code(static_cast<std::uint32_t>(d), 5);
    bits.Bits(distance - DistanceBase[d], DistanceExtra[d]);
}

} // namespace

// One fixed-Huffman block with matches found through a hash of three bytes and a short chain:
// simple, and enough for the flat areas and repeated rows that metafile bitmaps are made of.
std::vector<std::uint8_t> ZlibCompress(ByteSpan raw) {
    // The zlib header: deflate with a 32 KB window, and a second byte that makes the pair a
    // multiple of 31 as the format demands.
    std::vector<std::uint8_t> z{0x78, 0x01};
    BitWriter bits(z);
    bits.Bits(1, 1); // the last block
    bits.Bits(1, 2); // fixed codes
    constexpr std::size_t Window = 32768, HashSize = 1 << 15, MaxChain = 16;
    // `head` holds the latest position for each hash, `previous` the one before it, indexed by
    // position modulo the window; -1 ends a chain.
    std::vector<std::int64_t> head(HashSize, -1), previous(Window, -1);
    const auto hash = [&](std::size_t i) {
        // Reads three bytes, so i + 2 must be inside the input. Colliding hashes cost only time,
        // as the bytes themselves are compared later.
        return (static_cast<std::uint32_t>(raw[i]) << 10 ^ static_cast<std::uint32_t>(raw[i + 1]) << 5 ^ raw[i + 2]) & (HashSize - 1);
    };
    const auto insert = [&](std::size_t i) {
        if (i + 2 >= raw.size()) return;
        const std::uint32_t h = hash(i);
        previous[i % Window] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t bestLength = 0, bestDistance = 0;
        if (i + 2 < raw.size()) {
            std::int64_t candidate = head[hash(i)];
            // 258 is the longest match deflate can express; near the end the remaining bytes set
            // the limit.
            const std::size_t limit = std::min<std::size_t>(258, raw.size() - i);
            for (std::size_t chain = 0; candidate >= 0 && chain < MaxChain; ++chain) {
                const std::size_t at = static_cast<std::size_t>(candidate);
                if (i - at > Window - 1) break;
                // The match may run on into the bytes being coded. Ten equal bytes become one
                // literal and a match of length 9 at distance 1.
                std::size_t n = 0;
                while (n < limit && raw[at + n] == raw[i + n]) ++n;
                if (n > bestLength) bestLength = n, bestDistance = i - at;
                if (n == limit) break;
                const std::int64_t next = previous[at % Window];
                if (next >= candidate) break; // an entry the window has overwritten
                candidate = next;
            }
        }
        // Deflate has no match shorter than three bytes.
        if (bestLength >= 3) {
            Match(bits, static_cast<std::uint32_t>(bestLength), static_cast<std::uint32_t>(bestDistance));
            // Positions inside the match are entered as well, so that later data can match from
            // the middle of it.
            for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            Literal(bits, raw[i]);
            insert(i);
            ++i;
        }
    }
    Literal(bits, 256);
    bits.Flush();
    // Adler-32 of the uncompressed bytes. Reducing after each byte keeps both sums below 65521, so
    // neither can overflow; empty input gives 1.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutU32(z, b << 16 | a);
    return z;
}

namespace {
} // namespace

// `pixels` must hold width × height × 4 bytes, because the rows are copied by iterator without a
// check.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutU32(header, image.width);
    PutU32(header, image.height);
    // Eight bits a channel, colour type 6 (RGBA), standard compression and filtering, no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", header);

    const std::size_t stride = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Filter type 0, the row as it is: a row of two pixels takes 9 bytes.
        raw.push_back(0);
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    Chunk(out, "IDAT", ZlibCompress(raw));
    Chunk(out, "IEND", {});
    return out;
}

std::string PngDataUri(const RgbaImage& image) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::vector<std::uint8_t> png = EncodePng(image);
    std::string out = "data:image/png;base64,";
    out.reserve(out.size() + (png.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < png.size(); i += 3) {
        // Absent bytes count as zero here and show as '=' below: a single byte left over gives two
        // letters and "==".
        const std::uint32_t n = png[i] << 16 | (i + 1 < png.size() ? png[i + 1] << 8 : 0) | (i + 2 < png.size() ? png[i + 2] : 0);
        out += Alphabet[n >> 18 & 63];
        out += Alphabet[n >> 12 & 63];
        out += i + 1 < png.size() ? Alphabet[n >> 6 & 63] : '=';
        out += i + 2 < png.size() ? Alphabet[n & 63] : '=';
    }
    return out;
}

} // namespace wk::qzic::emfsvg
