/*
 * Turns the serialized data of EMF+ objects into the plain structs that the player keeps in its
 * slots. Offsets count from the start of the object's own data, and the readers nest: a pen ends
 * with a brush, a texture brush ends with an image, and a path gradient may hold a path, each read
 * from a subspan in which offsets start again at zero. Damaged counts and lists fail with nullopt
 * or false, while many short single fields fall back to a default. Bitmaps leave here as data
 * URIs, ready to be written into SVG.
 */
#include "formats/emfsvg/emf_plus_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/emfsvg/dib_decoder.h"
#include "formats/emfsvg/png_encoder.h"

namespace wk::qzic::emfsvg::plus {

namespace {

// Yields a finite number whatever the bytes are: a read past the end gives zero bits, and NaN or
// infinity becomes 0. A missing float therefore can't be told from a stored zero, so callers that
// care test the length first.
float F32(const LeBytes& in, std::uint64_t at) {
    const std::uint32_t bits = in.U32(at).value_or(0);
    float v;
    std::memcpy(&v, &bits, 4);
    return std::isfinite(v) ? v : 0.0f;
}

// Takes 24 bytes, and the callers move their offset by 24 themselves. Elements past the end come
// out as 0.
Matrix MatrixAt(const LeBytes& in, std::uint64_t at) {
    return {F32(in, at), F32(in, at + 4), F32(in, at + 8), F32(in, at + 12), F32(in, at + 16), F32(in, at + 20)};
}

std::string Base64Uri(const char* mime, ByteSpan bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = std::string("data:") + mime + ";base64,";
    // Three bytes make four characters. In the last group missing bytes count as zero and their
    // characters become '=': the single byte 0x4D gives the indices 19 and 16, hence "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += Alphabet[n >> 18 & 63];
        out += Alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? Alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[n & 63] : '=';
    }
    return out;
}

} // namespace

bool ReadPointList(ByteSpan data, std::uint64_t at, std::uint32_t count, bool compressed, bool relative,
                   std::vector<Point>& out, std::uint64_t* end) {
    // A failed relative read can leave the points read so far in the list, and it leaves end
    // untouched, so callers must go by the return value.
    out.clear();
    const LeBytes in(data);
    if (count > data.size()) return false; // each point takes at least one byte
    out.reserve(count);
    if (relative) {
        // MS-EMFPLUS 2.2.2.37: each coordinate is a 7-bit or (high bit set) 15-bit signed step.
        Point p;
        for (std::uint32_t i = 0; i < count; ++i) {
            double c[2];
            for (double& v : c) {
                if (at >= data.size()) return false;
                const std::uint8_t b = data[at];
                if (b & 0x80) {
                    if (at + 1 >= data.size()) return false;
                    // The high bit announces two bytes, of which 15 bits are the step, high byte
                    // first; the sign is then extended by hand. 0x81 0x00 is 256 and 0xFF 0xFE is
                    // 0x7FFE, which becomes -2. In the short form below, 0x7F becomes -1.
                    std::int32_t s = ((b & 0x7F) << 8) | data[at + 1];
                    if (s & 0x4000) s -= 0x8000;
                    v = s;
                    at += 2;
                } else {
                    std::int32_t s = b & 0x7F;
                    if (s & 0x40) s -= 0x80;
                    v = s;
                    at += 1;
                }
            }
            // Each step counts from the point before, so the list can only be decoded from its
            // start.
            p = {p.x + c[0], p.y + c[1]};
            out.push_back(p);
        }
    } else {
        const std::uint64_t step = compressed ? 4 : 8;
        // One check for the whole block lets the loop dereference the 16-bit reads without testing
        // each. The product is taken in 64 bits, so a large count can't wrap.
        if (!in.Has(at, std::uint64_t{count} * step)) return false;
        for (std::uint32_t i = 0; i < count; ++i, at += step)
            out.push_back(compressed ? Point{double(*in.I16(at)), double(*in.I16(at + 2))} : Point{F32(in, at), F32(in, at + 4)});
    }
    if (end) *end = at;
    return true;
}

// The types follow directly after the points, so their place is known only once ReadPointList has
// reported its end. On success there are as many types as points, which the player relies on when
// it indexes both with one counter.
std::optional<Path> ReadPath(ByteSpan data, std::size_t* used) {
    const LeBytes in(data);
    const auto count = in.I32(4);
    const auto flags = in.U16(8);
    if (!count || !flags || *count < 0) return std::nullopt;
    Path path;
    std::uint64_t at = 0;
    if (!ReadPointList(data, 12, static_cast<std::uint32_t>(*count), *flags & 0x4000, *flags & 0x0800, path.points, &at)) return std::nullopt;
    if (*flags & 0x1000) { // run-length encoded types: (run, type) pairs with bit 6 for long runs
        while (path.types.size() < path.points.size()) {
            // The byte is widened to int so that -1 can stand for a missing one.
            const auto head = at < data.size() ? data[at] : -1, type = at + 1 < data.size() ? data[at + 1] : -1;
            if (head < 0 || type < 0) return std::nullopt;
            const std::size_t run = head & 0x3F;
            // The last run is cut to the points that remain: with 5 points, runs of 3 and 4 add 3
            // and then 2 types. A run of zero is treated as damage.
            path.types.insert(path.types.end(), std::min(run, path.points.size() - path.types.size()), static_cast<std::uint8_t>(type));
            at += 2;
            if (!run) return std::nullopt;
        }
    } else {
        if (!in.Has(at, path.points.size())) return std::nullopt;
        path.types.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + path.points.size()));
        at += path.points.size();
    }
    // The length is rounded up to a multiple of four, so 21 becomes 24. It can pass the end of
    // data that lacks the padding, so a caller has to check it before slicing.
    if (used) *used = static_cast<std::size_t>((at + 3) & ~std::uint64_t{3});
    return path;
}

// Short fixed fields take defaults, and only an unknown type, a bad surround list or boundary, or
// an unreadable image makes the brush fail. The used length is written on success alone.
std::optional<Brush> ReadBrush(ByteSpan data, std::size_t* used) {
    const LeBytes in(data);
    const auto type = in.U32(4);
    if (!type) return std::nullopt;
    Brush b;
    std::uint64_t end = 8;
    switch (*type) {
    case 0:
        b.color = in.U32(8).value_or(0xFF000000);
        end = 12;
        break;
    case 1:
        b.kind = Brush::Kind::Hatch;
        b.hatch = in.U32(8).value_or(0);
        b.color = in.U32(12).value_or(0xFF000000);
        b.color2 = in.U32(16).value_or(0);
        end = 20;
        break;
    case 4: {
        b.kind = Brush::Kind::LinearGradient;
        const std::uint32_t flags = in.U32(8).value_or(0);
        b.wrap = in.I32(12).value_or(0);
        b.x = F32(in, 16), b.y = F32(in, 20), b.w = F32(in, 24), b.h = F32(in, 28);
        b.color = in.U32(32).value_or(0);
        b.color2 = in.U32(36).value_or(0);
        // The optional parts start here, and their order is fixed: the transform, when flagged,
        // pushes the preset colours back by 24 bytes.
        std::uint64_t at = 48;
        if (flags & 0x02) b.transform = MatrixAt(in, at), at += 24;
        if (flags & 0x04) { // preset colours: count, positions, colours
            const std::uint32_t n = in.U32(at).value_or(0);
            // Positions and colours are two arrays, one after the other: with n = 3 and the count
            // at 48, positions start at 52 and colours at 64. If the count is over 64 or the data
            // too short, the stops stay empty and the two plain colours serve instead.
            if (n <= 64 && in.Has(at + 4, std::uint64_t{n} * 8)) {
                for (std::uint32_t i = 0; i < n; ++i)
                    b.stops.emplace_back(F32(in, at + 4 + 4 * i), in.U32(at + 4 + 4 * std::uint64_t{n} + 4 * i).value_or(0));
                at += 4 + std::uint64_t{n} * 8;
            }
        }
        end = at;
        break;
    }
    case 3: {
        b.kind = Brush::Kind::PathGradient;
        const std::uint32_t flags = in.U32(8).value_or(0);
        b.wrap = in.I32(12).value_or(0);
        b.color = in.U32(16).value_or(0);
        b.centre = {F32(in, 20), F32(in, 24)};
        const std::uint32_t surround = in.U32(28).value_or(0);
        if (surround > 4096 || !in.Has(32, std::uint64_t{surround} * 4)) return std::nullopt;
        // Only the first surround colour is kept. Without any, the centre colour is used and the
        // gradient becomes flat.
        b.color2 = surround ? *in.U32(32) : b.color;
        std::uint64_t at = 32 + std::uint64_t{surround} * 4;
        std::vector<Point> boundary;
        if (flags & 0x01) {
            const std::uint32_t size = in.U32(at).value_or(0);
            if (!in.Has(at + 4, size)) return std::nullopt;
            // An unreadable boundary path doesn't fail the brush; its bounds just keep their zero
            // defaults. The offset moves by the stored size, whatever ReadPath consumed.
            if (const auto path = ReadPath(data.subspan(at + 4, size))) boundary = path->points;
            at += 4 + size;
        } else {
            const std::uint32_t n = in.U32(at).value_or(0);
            if (!ReadPointList(data, at + 4, n, false, false, boundary)) return std::nullopt;
            at += 4 + std::uint64_t{n} * 8;
        }
        if (flags & 0x02) b.transform = MatrixAt(in, at), at += 24;
        // Only the bounding box of the boundary is kept, since the player draws the gradient over
        // an ellipse inside it.
        if (!boundary.empty()) {
            double x0 = boundary[0].x, x1 = x0, y0 = boundary[0].y, y1 = y0;
            for (const Point& p : boundary) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            b.x = x0, b.y = y0, b.w = x1 - x0, b.h = y1 - y0;
        }
        end = at;
        break;
    }
    case 2: {
        b.kind = Brush::Kind::Texture;
        const std::uint32_t flags = in.U32(8).value_or(0);
        b.wrap = in.I32(12).value_or(0);
        std::uint64_t at = 16;
        if (flags & 0x02) b.transform = MatrixAt(in, at), at += 24;
        // The image gets all the bytes that are left, so a texture brush uses the data to its end.
        // The clamp keeps subspan within range when the data is short.
        const auto image = ReadImage(data.subspan(std::min<std::size_t>(at, data.size())));
        if (!image) return std::nullopt;
        b.image = image->uri, b.imageWidth = image->width, b.imageHeight = image->height;
        end = data.size();
        break;
    }
    default: return std::nullopt;
    }
    if (used) *used = static_cast<std::size_t>(end);
    return b;
}

// Optional fields follow one another in the order of their flag bits, without gaps. Even a field
// that isn't kept must move the offset, because the brush comes after the last of them and would
// otherwise be read from the wrong place.
std::optional<Pen> ReadPen(ByteSpan data) {
    const LeBytes in(data);
    if (!in.Has(0, 20)) return std::nullopt;
    Pen pen;
    const std::uint32_t flags = *in.U32(8);
    pen.width = F32(in, 16);
    std::uint64_t at = 20;
    if (flags & 0x01) at += 24; // the pen's own transform is rare and left out
    if (flags & 0x02) pen.startCap = in.U32(at).value_or(0), at += 4;
    if (flags & 0x04) pen.endCap = in.U32(at).value_or(0), at += 4;
    if (flags & 0x08) pen.join = in.U32(at).value_or(0), at += 4;
    if (flags & 0x10) pen.miterLimit = F32(in, at), at += 4;
    std::int32_t style = 0;
    if (flags & 0x20) style = in.I32(at).value_or(0), at += 4;
    if (flags & 0x40) at += 4;
    if (flags & 0x80) at += 4;
    if (flags & 0x100) {
        const std::uint32_t n = in.U32(at).value_or(0);
        if (n > 64 || !in.Has(at + 4, std::uint64_t{n} * 4)) return std::nullopt;
        for (std::uint32_t i = 0; i < n; ++i) pen.dashes.push_back(F32(in, at + 4 + 4 * i));
        at += 4 + std::uint64_t{n} * 4;
    }
    // A preset style replaces the list read above; any other value keeps that list.
    switch (style) {
    case 1: pen.dashes = {3, 1}; break;
    case 2: pen.dashes = {1, 1}; break;
    case 3: pen.dashes = {3, 1, 1, 1}; break;
    case 4: pen.dashes = {3, 1, 1, 1, 1, 1}; break;
    default: break;
    }
    if (flags & 0x200) at += 4;
    if (flags & 0x400) {
        const std::uint32_t n = in.U32(at).value_or(0);
        at += 4 + std::uint64_t{n} * 4;
    }
    if (flags & 0x800) at += 4 + in.U32(at).value_or(0);
    if (flags & 0x1000) at += 4 + in.U32(at).value_or(0);
    if (at >= data.size()) return std::nullopt;
    const auto brush = ReadBrush(data.subspan(at));
    if (!brush) return std::nullopt;
    pen.brush = *brush;
    return pen;
}

// The length counts UTF-16 units. The check for the name at 24 also covers the fixed fields before
// it, so they can be dereferenced; the name itself is cut at 64 units.
std::optional<Font> ReadFont(ByteSpan data) {
    const LeBytes in(data);
    const auto length = in.U32(20);
    if (!length || !in.Has(24, std::uint64_t{*length} * 2)) return std::nullopt;
    Font font;
    font.emSize = F32(in, 4);
    font.unit = *in.U32(8);
    font.style = *in.I32(12);
    for (std::uint32_t i = 0; i < *length && i < 64; ++i) font.family += static_cast<char16_t>(*in.U16(24 + 2 * std::uint64_t{i}));
    return font;
}

std::optional<StringFormat> ReadStringFormat(ByteSpan data) {
    const LeBytes in(data);
    if (!in.Has(0, 20)) return std::nullopt;
    return StringFormat{*in.U32(12), *in.U32(16)};
}

std::optional<Image> ReadImage(ByteSpan data) {
    const LeBytes in(data);
    if (in.U32(4) != 1u) return std::nullopt; // bitmaps; metafile images are not drawn here
    const auto width = in.I32(8), height = in.I32(12), stride = in.I32(16);
    const auto format = in.U32(20), type = in.U32(24);
    if (!width || !height || !stride || !format || !type) return std::nullopt;
    const ByteSpan bits = data.subspan(std::min<std::size_t>(28, data.size()));
    if (*type == 1) { // a compressed file: PNG, JPEG, GIF… embedded as it is
        // Its own header gives the size where the record leaves it 0.
        const auto big32 = [&](std::size_t at) {
            return at + 4 <= bits.size() ? std::uint32_t{bits[at]} << 24 | std::uint32_t{bits[at + 1]} << 16 | std::uint32_t{bits[at + 2]} << 8 | bits[at + 3] : 0u;
        };
        // A negative size becomes 0 and so counts as missing, which sends the branches below to
        // the file's own header.
        Image image{{}, {}, static_cast<std::uint32_t>(std::max(*width, 0)), static_cast<std::uint32_t>(std::max(*height, 0))};
        if (bits.size() >= 24 && bits[0] == 0x89 && bits[1] == 'P') {
            image.uri = Base64Uri("image/png", bits);
            if (!image.width || !image.height) image.width = big32(16), image.height = big32(20);
        } else if (bits.size() >= 3 && bits[0] == 0xFF && bits[1] == 0xD8) {
            image.uri = Base64Uri("image/jpeg", bits);
            // A segment's length includes its own two bytes but not the marker, hence the 2 added:
            // a segment at 2 with length 16 leads to 20. The three markers left out share the
            // range but don't start a frame. The walk stops once both sizes are known.
            for (std::size_t at = 2; at + 9 < bits.size() && (!image.width || !image.height);) { // SOFn marker segments
                if (bits[at] != 0xFF) break;
                const std::uint8_t marker = bits[at + 1];
                const std::size_t length = std::size_t{bits[at + 2]} << 8 | bits[at + 3];
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                    image.height = std::uint32_t{bits[at + 5]} << 8 | bits[at + 6];
                    image.width = std::uint32_t{bits[at + 7]} << 8 | bits[at + 8];
                }
                at += 2 + length;
            }
        } else if (bits.size() >= 10 && bits[0] == 'G' && bits[1] == 'I') {
            image.uri = Base64Uri("image/gif", bits);
            if (!image.width || !image.height) image.width = bits[6] | bits[7] << 8, image.height = bits[8] | bits[9] << 8;
        } else if (bits.size() > 14 && bits[0] == 'B' && bits[1] == 'M') {
            // The DIB header follows the 14-byte file header, and the offset of the pixels is
            // stored at 10. The bitmap is encoded again as PNG, and its decoded size replaces the
            // record's.
            const auto dib = DecodeDib(bits.subspan(14), bits.subspan(std::min<std::size_t>(bits.size(), LeBytes(bits).U32(10).value_or(0))), false);
            if (!dib) return std::nullopt;
            image.uri = PngDataUri(dib->image);
            image.width = dib->image.width, image.height = dib->image.height;
        } else {
            return std::nullopt;
        }
        if (!image.width || !image.height) return std::nullopt;
        return image;
    }
    if (*width <= 0 || *height <= 0) return std::nullopt;
    Image image{{}, {}, static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
    // Raw pixels (MS-EMFPLUS 2.1.1.25 PixelFormat): 32-bit (A)RGB and 24-bit RGB, rows top-down.
    const std::uint32_t bpp = (*format >> 8) & 0xFF;
    // The depth sits in bits 8 to 15 of the format: 0x0026200A gives 0x20, which is 32. The pixel
    // limit is tested before the buffer is allocated.
    if ((bpp != 32 && bpp != 24) || *stride < 0 || std::uint64_t{image.width} * image.height > MaxDibPixels) return std::nullopt;
    // A row may be longer than its pixels but not shorter, and all rows must be present, so the
    // loop can use plain pointers.
    if (!Fits(bits.size(), 0, std::uint64_t(*stride) * image.height) || std::uint64_t(*stride) < std::uint64_t{image.width} * (bpp / 8))
        return std::nullopt;
    RgbaImage rgba{image.width, image.height, std::vector<std::uint8_t>(std::size_t{image.width} * image.height * 4)};
    const bool alpha = *format == 0x0026200A || *format == 0x000E200B, premultiplied = *format == 0x000E200B;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = bits.data() + std::size_t(y) * *stride + x * (bpp / 8);
            std::uint8_t* q = &rgba.pixels[(std::size_t(y) * image.width + x) * 4];
            const std::uint8_t a = alpha ? p[3] : 255;
            // Undoes the multiplication by alpha: 64 at alpha 128 becomes 127. The minimum holds
            // channels greater than their alpha at 255, and alpha 0 skips the division.
            const auto un = [&](std::uint8_t c) { return premultiplied && a ? static_cast<std::uint8_t>(std::min(255, c * 255 / a)) : c; };
            // Pixels are stored blue first, so red and blue change places here.
            q[0] = un(p[2]), q[1] = un(p[1]), q[2] = un(p[0]), q[3] = a;
        }
    image.uri = PngDataUri(rgba);
    return image;
}

} // namespace wk::qzic::emfsvg::plus
