/*
 * Turns a bitmap header, its colour table and its pixel bits into RGBA pixels with the top row
 * first. ReadHeader reduces the header variants to one Header with a palette or channel masks,
 * then DecodeDib allocates the image and runs either the plain or the run-length decoder on it.
 * The decoders index the palette unchecked and rely on ReadHeader having sized it for the bit
 * count. Crop works on finished images and does not depend on the decoding.
 */
#include "formats/emfsvg/dib_decoder.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace wk::qzic::emfsvg {

namespace {

constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows top-down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
};

std::optional<Header> ReadHeader(ByteSpan info, bool paletteIndices) {
    const LeBytes in(info);
    const auto size = in.U32(0);
    if (!size) return std::nullopt;
    Header h;
    std::uint64_t tableAt = 0;
    std::uint32_t used = 0;
    std::uint32_t entrySize = 4;
    if (*size == 12) { // BITMAPCOREHEADER
        if (!in.Has(0, 12)) return std::nullopt;
        h.width = *in.U16(4);
        h.height = *in.I16(6);
        h.bitCount = *in.U16(10);
        tableAt = 12;
        entrySize = 3;
    } else {
        if (*size < 40 || !in.Has(0, 40)) return std::nullopt;
        h.width = *in.I32(4);
        h.height = *in.I32(8);
        h.bitCount = *in.U16(14);
        h.compression = *in.U32(16);
        used = *in.U32(32);
        tableAt = *size;
        // Compression 6 is handled as bit fields with four masks and folded into BiBitfields, so
        // the checks further down see a single value.
        if (h.compression == BiBitfields || h.compression == 6) {
            // The masks follow a 40-byte header, or sit inside a V4/V5 header.
            constexpr std::uint64_t at = 40; // behind a 40-byte header, or inside a V4/V5 one
            // A header longer than 52 bytes has room for a fourth mask at offset 52. Otherwise
            // three are read, unless compression 6 calls for the fourth.
            for (int i = 0; i < (h.compression == 6 || *size > 52 ? 4 : 3); ++i) {
                const auto m = in.U32(at + 4 * static_cast<std::uint64_t>(i));
                if (!m) return std::nullopt;
                h.masks[i] = *m;
            }
            // Masks behind a 40-byte header push the colour table back by 12 or 16 bytes. Inside a
            // longer header they are already part of its size.
            if (*size == 40) tableAt += h.compression == 6 ? 16 : 12;
            h.compression = BiBitfields;
        }
    }
    if (h.width <= 0 || h.height == 0) return std::nullopt;
    // Neither factor exceeds 2^31, so the 64-bit product cannot wrap before it is compared with
    // the cap.
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(std::llabs(h.height));
    if (pixels > MaxDibPixels) return std::nullopt;
    if (h.bitCount <= 8) {
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8) return std::nullopt;
        // A count of 0, or one larger than the bit count allows, means a full table. The palette
        // itself gets its full size in either case, so that any index found in the pixel bits is
        // valid; entries that are not stored stay black.
        const std::uint32_t entries = used && used <= (1u << h.bitCount) ? used : (1u << h.bitCount);
        h.palette.resize(1u << h.bitCount, 0);
        for (std::uint32_t i = 0; i < entries; ++i) {
            if (paletteIndices) {
                // Spreads the indices evenly from black to white: with 4 bits, index 5 becomes 5 *
                // 255 / 15 = 85; with 1 bit the two levels are 0 and 255.
                const std::uint32_t g = (i * 255) / ((1u << h.bitCount) - 1);
                h.palette[i] = g << 16 | g << 8 | g;
                continue;
            }
            // Entries are stored blue, green, red. A fourth byte, where there is one, is not read,
            // so three available bytes are enough for the last entry.
            const std::uint64_t at = tableAt + std::uint64_t{i} * entrySize;
            if (!in.Has(at, 3)) break; // a short table leaves black entries
            h.palette[i] = std::uint32_t{info[at + 2]} << 16 | std::uint32_t{info[at + 1]} << 8 | info[at];
        }
    } else if (h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32) {
        return std::nullopt;
    }
    // The fourth byte of a 32-bit pixel is alpha wherever the colour masks leave it free
    // (AlphaBlend reads it so); sources without alpha leave it zero, which reads as opaque.
    if (h.compression == BiBitfields && h.bitCount == 32 && !h.masks[3])
        h.masks[3] = 0xFF000000u & ~(h.masks[0] | h.masks[1] | h.masks[2]);
    // Without stored masks, 16-bit pixels have five bits per channel and 32-bit pixels eight, with
    // the top byte as a candidate for alpha.
    if (h.compression == BiRgb && h.bitCount == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (h.compression == BiRgb && h.bitCount == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0xFF000000;
    }
    if ((h.compression == BiRle8 && h.bitCount != 8) || (h.compression == BiRle4 && h.bitCount != 4)) return std::nullopt;
    if (h.compression > BiBitfields) return std::nullopt;
    return h;
}

// Scales a masked field to 0..255 by its own maximum. With mask 0xF800 the value 0x8000 gives 16,
// the maximum is 31, and the result is 16 * 255 / 31 = 131. An absent mask gives 0, which also
// keeps countr_zero and the division away from a zero mask.
std::uint8_t MaskChannel(std::uint32_t value, std::uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

void Put(RgbaImage& image, std::uint64_t index, std::uint32_t rgb, std::uint8_t alpha = 255) {
    std::uint8_t* p = &image.pixels[index * 4];
    p[0] = static_cast<std::uint8_t>(rgb >> 16);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb);
    p[3] = alpha;
}

// Uncompressed rows, bottom-up unless the height is negative. Each row padded to 4 bytes.
bool DecodeRows(const Header& h, ByteSpan bits, Dib& dib) {
    const std::uint64_t w = static_cast<std::uint64_t>(h.width), rows = static_cast<std::uint64_t>(std::llabs(h.height));
    // Rounds the bits of a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, hence 3
    // words or 12 bytes.
    const std::uint64_t stride = (w * h.bitCount + 31) / 32 * 4;
    if (!Fits(bits.size(), 0, stride * rows)) return false;
    // Collects every alpha value of the image. Only when all of them are zero is the field taken
    // for padding, and that cannot be known before the last pixel.
    std::uint32_t alphaSeen = 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = bits.data() + r * stride;
        const std::uint64_t y = h.height < 0 ? r : rows - 1 - r;
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint64_t at = y * w + x;
            switch (h.bitCount) {
            // The leftmost pixel sits in the highest bits of a byte, here and in the 4-bit case.
            case 1: Put(dib.image, at, h.palette[(row[x / 8] >> (7 - x % 8)) & 1]); break;
            case 4: Put(dib.image, at, h.palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]); break;
            case 8: Put(dib.image, at, h.palette[row[x]]); break;
            case 24: Put(dib.image, at, std::uint32_t{row[3 * x + 2]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x]); break;
            default: {
                const std::uint32_t v = h.bitCount == 16 ? (row[2 * x] | row[2 * x + 1] << 8)
                                                         : (std::uint32_t{row[4 * x]} | std::uint32_t{row[4 * x + 1]} << 8 |
                                                            std::uint32_t{row[4 * x + 2]} << 16 | std::uint32_t{row[4 * x + 3]} << 24);
                const std::uint8_t a = h.masks[3] ? MaskChannel(v, h.masks[3]) : 255;
                alphaSeen |= h.masks[3] ? a : 0;
                Put(dib.image, at,
                    std::uint32_t{MaskChannel(v, h.masks[0])} << 16 | std::uint32_t{MaskChannel(v, h.masks[1])} << 8 |
                        MaskChannel(v, h.masks[2]),
                    a);
            }
            }
        }
    }
    dib.hasAlpha = alphaSeen != 0;
    if (!dib.hasAlpha) // an unused fourth byte is padding, not transparency
        for (std::size_t i = 3; i < dib.image.pixels.size(); i += 4) dib.image.pixels[i] = 255;
    return true;
}

// Run-length rows (BI_RLE8, BI_RLE4): pixels that the runs skip stay transparent.
bool DecodeRle(const Header& h, ByteSpan bits, Dib& dib) {
    const std::int64_t w = h.width, rows = std::llabs(h.height);
    std::int64_t x = 0, r = 0;
    const bool four = h.compression == BiRle4;
    // A pixel outside the image is dropped, but x still advances, so a run that is too long does
    // not wrap into the next row.
    const auto put = [&](std::uint32_t index) {
        if (x < w && r < rows) Put(dib.image, static_cast<std::uint64_t>((rows - 1 - r) * w + x), h.palette[index]);
        ++x;
    };
    // Each step needs a byte pair. Data that ends early ends the loop, and the pixels decoded so
    // far are kept.
    for (std::size_t i = 0; i + 1 < bits.size() && r < rows;) {
        const std::uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count) {
            // In the 4-bit form the two halves of the value alternate: count 5 with value 0x12
            // gives the indices 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { x = 0, ++r; }
        else if (value == 1) break;
        else if (value == 2) {
            if (i + 1 >= bits.size()) break;
            x += bits[i], r += bits[i + 1];
            i += 2;
        } else {
            // A literal run of `value` pixels, padded to an even number of bytes. Five 4-bit
            // pixels take 3 bytes and advance i by 4.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (!Fits(bits.size(), i, bytes)) break;
            for (int k = 0; k < value; ++k) put(four ? (k % 2 ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k]);
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
    return true;
}

} // namespace

std::optional<Dib> DecodeDib(ByteSpan info, ByteSpan bits, bool paletteIndices) {
    const auto header = ReadHeader(info, paletteIndices);
    if (!header) return std::nullopt;
    Dib dib;
    dib.image.width = static_cast<std::uint32_t>(header->width);
    dib.image.height = static_cast<std::uint32_t>(std::llabs(header->height));
    const bool rle = header->compression == BiRle8 || header->compression == BiRle4;
    // Run-length data expands: bound the pixels by what the bits could plausibly describe.
    if (rle && std::uint64_t{dib.image.width} * dib.image.height > 256 * std::uint64_t{bits.size()} + 4096) return std::nullopt;
    // Zero means transparent black, which is what the run-length decoder leaves behind for skipped
    // pixels; the plain decoder overwrites every pixel.
    dib.image.pixels.assign(std::size_t{dib.image.width} * dib.image.height * 4, 0);
    if (!(rle ? DecodeRle(*header, bits, dib) : DecodeRows(*header, bits, dib))) return std::nullopt;
    // Run-length images count as having alpha even when their runs cover everything, because
    // skipped pixels are not tracked.
    dib.hasAlpha = dib.hasAlpha || rle;
    dib.bottomUp = header->height > 0;
    return dib;
}

RgbaImage Crop(const RgbaImage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    // Far beyond any image, and small enough that the sums below cannot overflow.
    constexpr std::int64_t Far = std::int64_t{1} << 40;
    x = std::clamp(x, -Far, Far), y = std::clamp(y, -Far, Far), w = std::clamp(w, -Far, Far), h = std::clamp(h, -Far, Far);
    const std::int64_t x0 = std::clamp<std::int64_t>(x, 0, image.width), y0 = std::clamp<std::int64_t>(y, 0, image.height);
    // The end is clamped to no less than the start, so a negative size or a rectangle outside the
    // image gives an empty result. With x = -5, w = 20 and a width of 10, the columns 0 to 10
    // remain.
    const std::int64_t x1 = std::clamp<std::int64_t>(x + w, x0, image.width), y1 = std::clamp<std::int64_t>(y + h, y0, image.height);
    if (x0 == 0 && y0 == 0 && x1 == image.width && y1 == image.height) return image;
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(x1 - x0);
    out.height = static_cast<std::uint32_t>(y1 - y0);
    out.pixels.resize(std::size_t{out.width} * out.height * 4);
    for (std::int64_t r = y0; r < y1; ++r)
        std::copy_n(image.pixels.begin() + (r * image.width + x0) * 4, out.width * 4,
                    out.pixels.begin() + (r - y0) * out.width * 4);
    return out;
}

} // namespace wk::qzic::emfsvg
