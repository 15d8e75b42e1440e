#include "formats/tiff/pixel_convert.h"

#include <algorithm>
#include <cstring>

#include "formats/tiff/fax_codes.h"

namespace wk::qzic::tiff {
namespace {

// Reads fields of up to 32 bits MSB first from one raw row; bits past the row's end read as 0.
class RowBits {
public:
    RowBits(const std::uint8_t* row, std::uint64_t bytes) : row_(row), bits_(bytes * 8) {}

    // Bits enter at the low end, so the first bit read becomes the highest of the n. From the byte
    // 0xA5, Read(4) gives 10 and the next Read(4) gives 5. n must not exceed 32, or the cast drops
    // the leading bits.
    std::uint32_t Read(std::uint32_t n) {
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) v = v << 1 | Bit(pos_ + i);
        pos_ += n;
        return static_cast<std::uint32_t>(v);
    }
    // A field wider than 32 bits keeps its leading 32 bits.
    std::uint32_t ReadField(std::uint32_t n) {
        const std::uint32_t kept = std::min<std::uint32_t>(n, 32);
        const std::uint32_t v = Read(kept);
        // The position moves by the full n whatever was kept, so the next field starts in the
        // right place: a 40-bit field returns its first 32 bits and passes over the other 8.
        Skip(n - kept);
        return v;
    }
    void Skip(std::uint64_t n) { pos_ += n; }

private:
    std::uint32_t Bit(std::uint64_t at) const {
        // The test against bits_ comes before the load, so a position past the end never touches
        // memory. Bit 10, for example, is byte 1 shifted right by 5.
        return at < bits_ ? (row_[at >> 3] >> (7 - (at & 7))) & 1u : 0;
    }

    const std::uint8_t* row_;
    std::uint64_t bits_;
    // May run past bits_; Read and Skip do not limit it, because Bit checks every position.
    std::uint64_t pos_ = 0;
};

void Put(std::uint8_t* out, Bgr c) {
    out[0] = c.blue;
    out[1] = c.green;
    out[2] = c.red;
}

Bgr Grey(std::uint8_t g) { return {g, g, g}; }

// v of `bits` bits to 0..255, full scale to 255, rounded to nearest.
std::uint8_t ScaleToByte(std::uint32_t v, std::uint32_t bits) {
    // The shift is done in 64 bits and full is capped at 32 bits' worth. Adding half of full
    // before dividing does the rounding: 0x8000 of 16 bits gives (32768 * 255 + 32767) / 65535 =
    // 128.
    const std::uint64_t full = bits >= 32 ? 0xFFFFFFFFull : (std::uint64_t{1} << bits) - 1;
    // A field of 0 bits has full == 0, which would otherwise be a division by zero.
    if (full == 0) return 0;
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + full / 2) / full);
}

// --- palette and grey (photometric 0, 1, 3) --------------------------------------------------

void BuildPatterns(const ColourTable& table, BilevelPatterns& patterns) {
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) Put(&patterns.bytes[b * 24 + i * 3], table[(b >> (7 - i)) & 1]);
    // The first 192 bytes of runs are 64 pixels of table[0], the next 192 are 64 pixels of
    // table[1]. They are copied from the patterns of bytes 0 and 255, so the loop above must have
    // run.
    for (unsigned k = 0; k < 8; ++k) {
        std::memcpy(&patterns.runs[24 * k], &patterns.bytes[0], 24);
        std::memcpy(&patterns.runs[192 + 24 * k], &patterns.bytes[255 * 24], 24);
    }
}

// True when 1-bit pixels took the byte-by-byte path: the row was not runs of 64 of one colour.
bool ConvertIndexedFast(const TiffImage& im, const ColourTable& table, const BilevelPatterns& patterns,
                        const std::uint8_t* raw, std::uint8_t* out) {
    bool mixed = false;
    const std::uint32_t w = im.width;
    switch (im.bitsPerPixel) {
    case 8:
        for (std::uint32_t x = 0; x < w; ++x) Put(out + 3 * x, table[raw[x]]);
        break;
    case 4:
        for (std::uint32_t x = 0; x < w; ++x) Put(out + 3 * x, table[(raw[x >> 1] >> (x & 1 ? 0 : 4)) & 15]);
        break;
    default: {
        const std::uint32_t whole = w / 8;
        // Scanned pages are mostly runs of one colour: 64 pixels of one colour are one block copy,
        // from blocks built in advance (assembling one here would make its loads wait on the
        // narrower stores just made).
        std::uint32_t i = 0;
        for (; i + 8 <= whole; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, raw + i, 8);
            if (word == 0 || word == ~std::uint64_t{0}) {
                std::memcpy(out + 24 * i, &patterns.runs[word == 0 ? 0 : 192], 192);
            } else {
                for (std::uint32_t k = i; k < i + 8; ++k) std::memcpy(out + 24 * k, &patterns.bytes[raw[k] * 24u], 24);
                mixed = true;
            }
        }
        for (; i < whole; ++i) std::memcpy(out + 24 * i, &patterns.bytes[raw[i] * 24u], 24);
        for (std::uint32_t x = whole * 8; x < w; ++x) Put(out + 3 * x, table[(raw[x >> 3] >> (7 - (x & 7))) & 1]);
        break;
    }
    }
    return mixed;
}

void ConvertIndexedGeneric(const TiffImage& im, const ColourTable& table, const std::uint8_t* raw,
                           std::uint64_t rowBytes, std::uint8_t* out) {
    const std::uint32_t b = im.SampleBits(0);
    const std::uint32_t entries = im.colorMapEntries;
    const bool hasMap = !im.colorMap.empty();
    RowBits bits(raw, rowBytes);
    for (std::uint32_t x = 0; x < im.width; ++x) {
        const std::uint32_t v = bits.ReadField(b);
        Bgr c;
        // The map holds all reds, then all greens, then all blues, as 16-bit values of which the
        // high byte is used. It is read directly here because v may be larger than the 256 values
        // the table can serve.
        if (hasMap && v < entries) {
            c = {static_cast<std::uint8_t>(im.colorMap[2 * entries + v] >> 8),
                 static_cast<std::uint8_t>(im.colorMap[entries + v] >> 8),
                 static_cast<std::uint8_t>(im.colorMap[v] >> 8)};
        } else {
            const std::uint32_t kept = std::min<std::uint32_t>(b, 32);
            // Fields wider than 8 bits are looked up by their top 8 bits: the 12-bit value 0xABC
            // uses entry 0xAB. This is why BuildColourTable fills 256 entries for deep grey
            // images.
            c = table[kept <= 8 ? v & 0xFF : v >> (kept - 8)];
        }
        Put(out + 3 * x, c);
        bits.Skip(im.extraBitsPerPixel);
    }
}

// --- RGB (photometric 2) ---------------------------------------------------------------------

void SwapRedBlueScalar(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// Five pixels per byte shuffle. The 16-byte load and store reach one byte into the sixth pixel,
// which the next round (or the tail) writes again.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
    std::uint32_t x = 0;
    // The bound is 6 although a round finishes 5 pixels, since the 16-byte access needs the sixth
    // to exist. A width of 11 takes two rounds and leaves one pixel to the scalar tail.
    for (; x + 6 <= width; x += 5, in += 15, out += 15) {
        Bytes16 v;
        std::memcpy(&v, in, 16);
        v = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        std::memcpy(out, &v, 16);
    }
    SwapRedBlueScalar(in, out, width - x);
}
#endif

// Predictor 2 undone on 8-bit RGB while swapping to BGR, in one pass (the raw row is left as it
// was). Four pixels per round: each goes into a 32-bit lane, byte-wise additions of the lanes
// shifted by one and two pixels give the running sums, and the last pixel of the round carries
// into the next. The 16-byte store reaches one pixel and a byte past the fourth, which the next
// round (or the tail) writes again.
void UndoPredictorSwapScalar(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::uint32_t width,
                             std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        red = static_cast<std::uint8_t>(red + in[0]);
        green = static_cast<std::uint8_t>(green + in[1]);
        blue = static_cast<std::uint8_t>(blue + in[2]);
        out[0] = blue;
        out[1] = green;
        out[2] = red;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("ssse3"))) void UndoPredictorSwapSsse3(const std::uint8_t* in, std::uint8_t* out,
                                                             std::uint32_t width) {
    Bytes16 carry{}; // the previous pixel, in every lane
    std::uint32_t x = 0;
    // The load covers five pixels and one byte, so six must remain, though only four are finished.
    // After any round at least two pixels are left, and the tail rewrites the extra bytes stored.
    for (; x + 6 <= width; x += 4, in += 12, out += 12) {
        Bytes16 v;
        std::memcpy(&v, in, 16);
        // Pixels into lanes (the fourth byte of each lane 0), then sums over one and two lanes.
        v = __builtin_shufflevector(v, Bytes16{}, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
        // With differences 1, 2, 3, 4 in the lanes, this addition gives 1, 3, 5, 7 and the next
        // one 1, 3, 6, 10. Indices from 16 up pick zero bytes, so nothing enters from the left;
        // the earlier pixels come in through carry.
        v += __builtin_shufflevector(v, Bytes16{}, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        v += __builtin_shufflevector(v, Bytes16{}, 16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7);
        v += carry;
        carry = __builtin_shufflevector(v, v, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
        const Bytes16 bgr = __builtin_shufflevector(v, v, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 15, 15, 15, 15);
        std::memcpy(out, &bgr, 16);
    }
    // The tail continues from the last finished pixel, whose red, green and blue are the first
    // three bytes of carry.
    UndoPredictorSwapScalar(in, out, width - x, carry[0], carry[1], carry[2]);
}
#endif

void UndoPredictorSwap(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The processor is asked once, at the first call, and the answer is kept for all later rows.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return UndoPredictorSwapSsse3(in, out, width);
#endif
    UndoPredictorSwapScalar(in, out, width, 0, 0, 0);
}

// RGB to BGR.
void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return SwapRedBlueSsse3(in, out, width);
#endif
    SwapRedBlueScalar(in, out, width);
}

void ConvertRgb(const TiffImage& im, const std::uint8_t* raw, std::uint64_t rowBytes, std::uint8_t* out) {
    const std::uint64_t step = 3 + im.extraBitsPerPixel / 8;
    // The quick path needs whole bytes and a row long enough for every pixel, as it reads without
    // bounds checks. One extra 8-bit sample makes step 4, and its byte is passed over. A shorter
    // row goes through RowBits, where the missing samples become 0.
    if (im.uniformBits == 8 && im.extraBitsPerPixel % 8 == 0 && step * im.width <= rowBytes) {
        if (step == 3) SwapRedBlue(raw, out, im.width);
        else
            for (std::uint32_t x = 0; x < im.width; ++x, raw += step) Put(out + 3 * x, {raw[2], raw[1], raw[0]});
        return;
    }
    // Each channel is scaled by its own depth, so mixed layouts such as 5, 6 and 5 bits reach 255
    // in all three.
    const std::uint32_t depth[3] = {im.SampleBits(0), im.SampleBits(1), im.SampleBits(2)};
    RowBits bits(raw, rowBytes);
    for (std::uint32_t x = 0; x < im.width; ++x) {
        std::uint8_t rgb[3];
        for (int i = 0; i < 3; ++i) rgb[i] = ScaleToByte(bits.ReadField(depth[i]), std::min<std::uint32_t>(depth[i], 32));
        Put(out + 3 * x, {rgb[2], rgb[1], rgb[0]});
        bits.Skip(im.extraBitsPerPixel);
    }
}

// --- CMYK (photometric 5, ink set 1) ---------------------------------------------------------

void ConvertCmyk(const TiffImage& im, const std::uint8_t* raw, std::uint64_t rowBytes, std::uint8_t* out) {
    // 8-bit inks take libtiff's integer rule, with or without extra samples behind them.
    const std::uint64_t step = 4 + im.extraBitsPerPixel / 8;
    if (im.uniformBits == 8 && im.extraBitsPerPixel % 8 == 0 && step * im.width <= rowBytes) {
        for (std::uint32_t x = 0; x < im.width; ++x, raw += step) {
            const unsigned k = 255u - raw[3];
            Put(out + 3 * x, {static_cast<std::uint8_t>((255u - raw[2]) * k / 255),
                              static_cast<std::uint8_t>((255u - raw[1]) * k / 255),
                              static_cast<std::uint8_t>((255u - raw[0]) * k / 255)});
        }
        return;
    }
    std::uint32_t depth[4];
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        depth[i] = im.SampleBits(static_cast<std::size_t>(i));
        scale[i] = 1.0 / static_cast<double>(std::uint64_t{1} << std::min<std::uint32_t>(depth[i], 32));
    }
    RowBits bits(raw, rowBytes);
    for (std::uint32_t x = 0; x < im.width; ++x) {
        double ink[4];
        for (int i = 0; i < 4; ++i) ink[i] = bits.ReadField(depth[i]) * scale[i];
        const double k = (1.0 - ink[3]) * 255.0;
        Put(out + 3 * x, {static_cast<std::uint8_t>((1.0 - ink[2]) * k), static_cast<std::uint8_t>((1.0 - ink[1]) * k),
                          static_cast<std::uint8_t>((1.0 - ink[0]) * k)});
        bits.Skip(im.extraBitsPerPixel);
    }
}

} // namespace

// Sources are tried in order: a colour map with enough entries, then a grey response curve with
// enough values, then an even ramp. Entries from t on stay zero.
ColourTable BuildColourTable(const TiffImage& im) {
    ColourTable table{};
    // The extra bits are limited to bitsPerPixel so that the unsigned subtraction cannot wrap.
    const std::uint32_t colourBits = im.bitsPerPixel - std::min(im.extraBitsPerPixel, im.bitsPerPixel);
    std::uint32_t t = 0;
    if (colourBits <= 8) t = 1u << colourBits;
    else if (im.photometric == 0 || im.photometric == 1) t = 256;
    // Deep images that are not grey, such as 24-bit RGB, do not use the table.
    if (t == 0) return table;

    if (im.colorMapEntries >= t) {
        const std::uint32_t n = im.colorMapEntries;
        for (std::uint32_t i = 0; i < t; ++i)
            table[i] = {static_cast<std::uint8_t>(im.colorMap[2 * n + i] >> 8),
                        static_cast<std::uint8_t>(im.colorMap[n + i] >> 8),
                        static_cast<std::uint8_t>(im.colorMap[i] >> 8)};
        return table;
    }
    const auto& curve = im.grayResponseCurve;
    if (curve.size() >= t) {
        // TIFF 6.0 section 4: curve values are in units of 10^-GrayResponseUnit.
        // Powers from 10^31 on make the 32-bit divisor 0; larger units count as 10^30.
        std::uint32_t unit = 1;
        for (std::int32_t i = 0; i < im.grayResponseUnit && i < 30; ++i) unit *= 10;
        const std::uint32_t divisor = 2 * unit;
        // The two ends of the curve decide its direction, so that entry 0 is the dark end for
        // photometric 1 and the light end for photometric 0. With a unit of 2 the divisor is 200,
        // and a photometric 0 curve from 0 to 200 gives 0 to 255, which is inverted to 255 to 0.
        const bool invert = (im.photometric == 1 && curve[0] > curve[t - 1]) ||
                            (im.photometric == 0 && curve[0] < curve[t - 1]);
        for (std::uint32_t i = 0; i < t; ++i) {
            const auto g = static_cast<std::uint8_t>(curve[i] * 255u / divisor);
            table[i] = Grey(invert ? static_cast<std::uint8_t>(255 - g) : g);
        }
        return table;
    }
    // For fax data only photometric 0 inverts the ramp; otherwise everything but photometric 1
    // does, including a palette image without a usable map.
    const bool invert = im.IsFax() ? im.photometric == 0 : im.photometric != 1;
    for (std::uint32_t i = 0; i < t; ++i) {
        // With 16 entries, entry 5 becomes 85, or 170 when inverted. A table of one entry would
        // divide by zero, hence the test of t.
        const auto g = static_cast<std::uint8_t>(t > 1 ? i * 255u / (t - 1) : 0);
        table[i] = Grey(invert ? static_cast<std::uint8_t>(255 - g) : g);
    }
    return table;
}

RowConverter::RowConverter(const TiffImage& image, bool bigEndian, std::uint8_t* out, std::size_t stride)
    : image_(image), out_(out), stride_(stride), table_(BuildColourTable(image)),
      fastIndexed_(image.model == PixelModel::GreyOrPalette && image.extraBitsPerPixel == 0 &&
                   (image.bitsPerPixel == 1 || image.bitsPerPixel == 4 || image.bitsPerPixel == 8)),
      predictor_(image.compression == 5 && image.predictor == 2),
      reverseBits_(image.fillOrder == 2 && image.compression == 1),
      swapBytes_(!bigEndian && image.uniformBits > 8 && image.uniformBits % 8 == 0 ? image.uniformBits / 8 : 0),
      fusedPredictor_(predictor_ && image.model == PixelModel::Rgb && image.uniformBits == 8 &&
                      image.samplesPerPixel == 3 && image.extraBitsPerPixel == 0 &&
                      std::uint64_t{3} * image.width <= image.RowBytes()) {
    if (fastIndexed_ && image.bitsPerPixel == 1) BuildPatterns(table_, patterns_);
}

void RowConverter::Through(RawRows& raw, std::uint64_t rows) {
    const std::uint64_t rowBytes = raw.rowBytes();
    const std::size_t pixelBytes = std::size_t{3} * image_.width;
    for (rows = std::min<std::uint64_t>(rows, image_.height); done_ < rows; ++done_) {
        // Rows past what the buffer holds were never reached by a strip: they are zeros.
        std::uint8_t* row;
        const bool held = done_ * rowBytes < raw.held();
        if (held) {
            raw.Hold((done_ + 1) * rowBytes);
            row = raw.At(done_ * rowBytes);
        } else {
            if (zeroRow_.size() != rowBytes) zeroRow_.assign(static_cast<std::size_t>(rowBytes), 0);
            row = zeroRow_.data();
        }
        std::uint8_t* out = out_ + (done_ - outFirst_) * stride_;
        if (fusedPredictor_) {
            UndoPredictorSwap(row, out, image_.width);
        } else {
            Prepare(row, rowBytes);
            // A page's row is often the one above again (a stroke is several rows tall): when
            // that one was converted byte by byte, a copy of its output, still in the cache,
            // costs less. Both rows are compared as prepared.
            if (aboveMixed_ && held && done_ > outFirst_ && done_ * rowBytes >= raw.base() + rowBytes &&
                std::memcmp(row, row - rowBytes, rowBytes) == 0)
                std::memcpy(out, out - stride_, pixelBytes);
            else
                aboveMixed_ = Convert(row, rowBytes, out);
        }
        std::memset(out + pixelBytes, 0, stride_ - pixelBytes);
    }
}

void RowConverter::ThroughBand(RawRows& raw, std::uint64_t rows, std::uint8_t* band) {
    out_ = band;
    outFirst_ = done_;
    Through(raw, rows);
}

void RowConverter::Prepare(std::uint8_t* row, std::uint64_t rowBytes) const {
    if (predictor_) {
        const std::uint64_t s = image_.samplesPerPixel;
        for (std::uint64_t i = s; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - s]);
    }
    if (reverseBits_)
        for (std::uint64_t i = 0; i < rowBytes; ++i) row[i] = fax::kReversedBits[row[i]];
    if (swapBytes_ != 0)
        for (std::uint64_t i = 0; i + swapBytes_ <= rowBytes; i += swapBytes_) std::reverse(row + i, row + i + swapBytes_);
}

bool RowConverter::Convert(const std::uint8_t* row, std::uint64_t rowBytes, std::uint8_t* out) const {
    switch (image_.model) {
    case PixelModel::GreyOrPalette:
        if (fastIndexed_) return ConvertIndexedFast(image_, table_, patterns_, row, out);
        ConvertIndexedGeneric(image_, table_, row, rowBytes, out);
        break;
    case PixelModel::Rgb: ConvertRgb(image_, row, rowBytes, out); break;
    case PixelModel::Cmyk: ConvertCmyk(image_, row, rowBytes, out); break;
    case PixelModel::None: break;
    }
    return false;
}

} // namespace wk::qzic::tiff
