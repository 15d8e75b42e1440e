// Bitmap records (MS-EMF 2.3.1: BITBLT, STRETCHBLT, SETDIBITSTODEVICE, STRETCHDIBITS, ALPHABLEND,
// TRANSPARENTBLT), GRADIENTFILL (2.3.5.12) and the patterns of hatched and DIB brushes.
#include <algorithm>
#include <cmath>

#include "formats/emfsvg/dib_decoder.h"
#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_types.h"
#include "formats/emfsvg/svg_text.h"

namespace wk::qzic::emfsvg {

namespace {

constexpr std::uint32_t SrcCopy = 0x00CC0020, SrcPaint = 0x00EE0086, SrcAnd = 0x008800C6, NotSrcCopy = 0x00330008,
                        SrcInvert = 0x00660046, DstInvert = 0x00550009, PatInvert = 0x005A0049, PatCopy = 0x00F00021,
                        Blackness = 0x00000042, Whiteness = 0x00FF0062;

std::string MatrixAttribute(const Matrix& m) {
    return " transform=\"" + MatrixText(m) + "\"";
}

// How a raster operation with a source is drawn: the mask idioms keep only the pixels that
// change the destination, SRCINVERT is XOR (exact on black and white as a difference blend);
// any other is drawn as the nearest visible result, a copy, and counted as approximate.
struct RopDrawing {
    // Null when the image is painted normally.
    const char* blend = nullptr; // mix-blend-mode
    bool exact = true;
};
// Changes the pixels in place and returns how to blend them. OR with black and AND with white
// leave the destination alone, so those pixels become transparent; the others are painted as they
// are. The alpha written here must survive, so callers settle the image's alpha beforehand.
RopDrawing ApplyRop(RgbaImage& image, std::uint32_t rop) {
    const auto each = [&](auto&& f) {
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) f(&image.pixels[i]);
    };
    switch (rop) {
    case SrcCopy: return {};
    case SrcPaint: each([](std::uint8_t* p) { if (!p[0] && !p[1] && !p[2]) p[3] = 0; }); return {};
    case SrcAnd: each([](std::uint8_t* p) { if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[3] = 0; }); return {};
    case NotSrcCopy: each([](std::uint8_t* p) { p[0] = 255 - p[0], p[1] = 255 - p[1], p[2] = 255 - p[2]; }); return {};
    case SrcInvert: return {"difference", true};
    default: return {nullptr, false};
    }
}

// Each pixel as a k × k block.
RgbaImage Repeat(const RgbaImage& image, std::uint32_t k) {
    RgbaImage out{image.width * k, image.height * k, {}};
    out.pixels.resize(std::size_t{out.width} * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width; ++x)
            std::copy_n(&image.pixels[(std::size_t{y / k} * image.width + x / k) * 4], 4, &out.pixels[(std::size_t{y} * out.width + x) * 4]);
    return out;
}

} // namespace

// Common path of the blits that have a source: decode, cut out the source rectangle, settle alpha,
// apply the raster operation, then emit one image element placed by a matrix. `source` is in
// bitmap pixels, `dest` and `destSize` are logical units, and a negative `transparent` means that
// no colour is keyed out.
void EmfPlayer::DrawDib(const Record& r, std::uint64_t infoAt, std::uint64_t infoSize, std::uint64_t bitsAt,
                        std::uint64_t bitsSize, std::uint32_t usage, Point dest, Point destSize, Box source,
                        double opacity, bool useAlpha, std::int64_t transparent, std::uint32_t rop) {
    const ByteSpan info = r.Span(infoAt, infoSize), bits = r.Span(bitsAt, bitsSize);
    auto dib = info.empty() ? std::nullopt : DecodeDib(info, bits, usage == 1);
    if (!dib) return Unconverted(r.type);
    const double sw = source.right - source.left, sh = source.bottom - source.top;
    // The negated comparison also catches NaN, which would pass a plain test for sw <= 0. An empty
    // or unusable rectangle draws nothing and is not reported as unconverted.
    if (!(sw > 0 && sh > 0) || !std::isfinite(sw) || !std::isfinite(sh) || !std::isfinite(source.left) || !std::isfinite(source.top))
        return;
    // Decoded images have their top row first, while these source rectangles count from the bottom
    // of a bottom-up bitmap. With a height of 100, a source top of 10 and a source height of 20,
    // the cut starts at row 100 - 10 - 20 = 70. The four excluded record types already count from
    // the top.
    const double top = dib->bottomUp && r.type != EmrBitBlt && r.type != EmrStretchBlt && r.type != EmrAlphaBlend &&
                               r.type != EmrTransparentBlt
                           ? dib->image.height - source.top - sh
                           : source.top;
    // Whole pixels, from values that a file can make as large as a float goes.
    const auto whole = [](double v) { return std::llround(std::clamp(v, -1e12, 1e12)); };
    RgbaImage image = Crop(dib->image, whole(source.left), whole(top), whole(sw), whole(sh));
    if (image.width == 0 || image.height == 0) return;
    // Has to come before the colour key and the raster operation, since both mark pixels by
    // setting their alpha to 0 and this loop would undo it.
    if (!useAlpha)
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    if (useAlpha && dib->hasAlpha) // ALPHABLEND sources are premultiplied
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            // SVG expects colours that are not multiplied by alpha, so each is divided back: 64 at
            // alpha 128 becomes 64 * 255 / 128 = 127. The limit of 255 catches colours larger than
            // their alpha, and alpha 0 is handled apart to avoid dividing by zero.
            const std::uint8_t a = image.pixels[i + 3];
            for (int c = 0; c < 3; ++c)
                image.pixels[i + c] = a ? static_cast<std::uint8_t>(std::min(255, image.pixels[i + c] * 255 / a)) : 0;
        }
    if (transparent >= 0) {
        // The key colour has red in its lowest byte, while the pixels are stored red first.
        const std::uint8_t tr = transparent & 0xFF, tg = (transparent >> 8) & 0xFF, tb = (transparent >> 16) & 0xFF;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4)
            if (image.pixels[i] == tr && image.pixels[i + 1] == tg && image.pixels[i + 2] == tb) image.pixels[i + 3] = 0;
    }
    // Works on the cropped copy, after the colour key has compared the unmodified source colours;
    // an inverting operation applied earlier would make the key miss.
    const RopDrawing drawing = ApplyRop(image, rop);
    if (!drawing.exact) Approximated(r.type);
    // The image element covers one unit per pixel, so the first scale brings it to the destination
    // size, the translation moves it to the destination corner, and the last step goes from
    // logical to device space.
    Matrix place =
        Matrix::Scale(destSize.x / image.width, destSize.y / image.height).Then(Matrix::Translate(dest.x, dest.y)).Then(ToDevice());
    const bool enlarged = std::fabs(place.m11) > 1.01 || std::fabs(place.m22) > 1.01;
    // The factor is the larger magnification rounded up, at most 16, then lowered until the result
    // has no more than 2^20 pixels. A 300 x 300 image enlarged 5.2 times starts at 6 and ends at
    // 3, with 810000 pixels, because 4 would need 1440000.
    if (dc_.stretchMode != 4 && enlarged) {
        // GDI repeats the pixels of a stretched bitmap; renderers that smooth whatever the
        // image-rendering hint says get the pixels already repeated, as far as a small image goes.
        std::uint32_t k = static_cast<std::uint32_t>(std::min(16.0, std::ceil(std::max(std::fabs(place.m11), std::fabs(place.m22)))));
        while (k > 1 && std::uint64_t{image.width} * image.height * k * k > (1u << 20)) --k;
        // The repeated image is k times larger, so the matrix shrinks by the same factor and the
        // drawn area stays the same. Both must change together.
        if (k > 1) {
            image = Repeat(image, k);
            place = Matrix::Scale(1.0 / k, 1.0 / k).Then(place);
        }
    }
    result_.drawn.Add(place.Apply({0, 0}));
    result_.drawn.Add(place.Apply({double(image.width), double(image.height)}));
    std::string e = "<image x=\"0\" y=\"0\" width=\"" + std::to_string(image.width) + "\" height=\"" + std::to_string(image.height) +
                    "\" preserveAspectRatio=\"none\"" + MatrixAttribute(place);
    // The hint is given even if the pixels were repeated, because the capped factor can leave some
    // enlargement to the renderer.
    if (dc_.stretchMode != 4 && enlarged) e += " image-rendering=\"optimizeSpeed\"";
    if (opacity < 1) e += " opacity=\"" + Number(opacity) + "\"";
    e += BlendStyle(drawing.blend);
    e += " xlink:href=\"" + PngDataUri(image) + "\"/>";
    canvas_.Draw(dc_.clip, e);
}

// A blit without a source: the brush, black or white over the rectangle, or the destination
// inverted (DSTINVERT, and PATINVERT as XOR with the brush: difference blends, exact on black
// and white). Other operations are drawn as PATCOPY and counted as approximate.
void EmfPlayer::PatternBlit(std::uint32_t type, Point dest, Point size, std::uint32_t rop) {
    // A copy, so that the fixed colours below do not replace the brush selected in the device
    // context. A difference blend with white gives 255 - d for each channel, which is the inverted
    // destination.
    Brush brush = dc_.brush;
    const char* blend = nullptr;
    if (rop == Blackness) brush = {Brush::Kind::Solid, 0};
    else if (rop == Whiteness) brush = {Brush::Kind::Solid, 0xFFFFFF};
    else if (rop == DstInvert) brush = {Brush::Kind::Solid, 0xFFFFFF}, blend = "difference";
    else if (rop == PatInvert) blend = "difference";
    else if (rop == 0x00AA0029) return; // the destination as it is
    else if (rop != PatCopy) Approximated(type);
    // Tested after the replacements above: a null brush suppresses only the operations that really
    // use the brush, while black, white and inversion are still drawn.
    if (brush.kind == Brush::Kind::Null) return;
    PathData path(ToDevice());
    AppendRectangle(path, {dest.x, dest.y, dest.x + size.x, dest.y + size.y});
    result_.drawn.Add(ToDevice().Apply(dest));
    result_.drawn.Add(ToDevice().Apply({dest.x + size.x, dest.y + size.y}));
    canvas_.Draw(dc_.clip, "<path d=\"" + path.str() + "\"" + FillAttributes(brush) + BlendStyle(blend) + "/>");
}

// The result tells whether the record type belongs here, not whether anything was drawn: records
// that fail to decode or are reported as unconverted also return true.
bool EmfPlayer::PlayBitmap(const Record& r) {
    switch (r.type) {
    case EmrBitBlt: case EmrStretchBlt: {
        const Point dest{double(r.I32(24)), double(r.I32(28))}, size{double(r.I32(32)), double(r.I32(36))};
        const std::uint32_t rop = r.U32(40);
        // A header size of 0 means that the record carries no bitmap, so only the brush and the
        // destination can take part.
        if (r.U32(88) == 0) {
            PatternBlit(r.type, dest, size, rop);
            return true;
        }
        const double sx = r.I32(44), sy = r.I32(48);
        // The BITBLT form is not scaled and stores no source size of its own, so the destination
        // size serves for both.
        const double sw = r.type == EmrStretchBlt ? r.I32(100) : size.x, sh = r.type == EmrStretchBlt ? r.I32(104) : size.y;
        // The source rectangle is logical in the source DC: its transform (xformSrc) finds the
        // bitmap's pixels, which a scaled or moved source DC puts elsewhere.
        Matrix source{r.F32(52), r.F32(56), r.F32(60), r.F32(64), r.F32(68), r.F32(72)};
        // Only an upright, unmirrored scale with an offset maps the source onto an axis-aligned
        // rectangle of pixels. Any other transform, including one with non-finite values, is
        // ignored.
        if (!source.Finite() || source.m12 != 0 || source.m21 != 0 || source.m11 <= 0 || source.m22 <= 0) source = {};
        // The corner is transformed as a point and the size as a vector, because a size must not
        // pick up the offset of the source transform. The absolute values keep the rectangle's
        // right and bottom edges beyond its left and top.
        const Point from = source.Apply({sx, sy}), extent = source.ApplyVector({std::fabs(sw), std::fabs(sh)});
        DrawDib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), r.U32(80), dest, size,
                {from.x, from.y, from.x + extent.x, from.y + extent.y}, 1, false, -1, rop);
        return true;
    }
    case EmrStretchDiBits: {
        const std::uint32_t rop = r.U32(68);
        const double sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
        const Point dest{double(r.I32(24)), double(r.I32(28))}, size{double(r.I32(72)), double(r.I32(76))};
        // These operations do not read the source, so they are drawn from the brush even when the
        // record also holds a bitmap, and a damaged bitmap cannot stop them.
        if (rop == Blackness || rop == Whiteness || rop == PatCopy || rop == DstInvert || rop == PatInvert) {
            PatternBlit(r.type, dest, size, rop);
            return true;
        }
        DrawDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64), dest, size, {sx, sy, sx + sw, sy + sh}, 1, false, -1, rop);
        return true;
    }
    case EmrSetDiBitsToDevice: {
        const double sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
        // This record has neither a destination size nor a raster operation: the source size is
        // used for both rectangles and the pixels are copied.
        DrawDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64), {double(r.I32(24)), double(r.I32(28))}, {sw, sh},
                {sx, sy, sx + sw, sy + sh}, 1, false, -1, SrcCopy);
        return true;
    }
    case EmrAlphaBlend: case EmrTransparentBlt: {
        const Point dest{double(r.I32(24)), double(r.I32(28))}, size{double(r.I32(32)), double(r.I32(36))};
        const double sx = r.I32(44), sy = r.I32(48), sw = r.I32(100), sh = r.I32(104);
        const bool alpha = r.type == EmrAlphaBlend;
        // The four bytes at offset 40 depend on the record type. For ALPHABLEND, byte 42 is the
        // constant opacity, so 128 gives about 0.5, and bit 0 of byte 43 turns on per-pixel alpha;
        // for TRANSPARENTBLT they form the colour to leave out.
        const double opacity = alpha ? r.U8(42) / 255.0 : 1;
        const bool perPixel = alpha && (r.U8(43) & 1);
        DrawDib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), r.U32(80), dest, size, {sx, sy, sx + sw, sy + sh}, opacity,
                perPixel, alpha ? -1 : std::int64_t{r.U32(40) & 0xFFFFFF}, SrcCopy);
        return true;
    }
    case EmrGradientFill: GradientFill(r); return true;
    case EmrMaskBlt: case EmrPlgBlt: case EmrExtFloodFill: case EmrInvertRgn:
        Unconverted(r.type);
        return true;
    default: return false;
    }
}

// The record is a vertex table followed by items that refer to vertices by index. Modes 0 and 1
// are rectangles with a horizontal or vertical gradient, given by two vertices; mode 2 is
// triangles, given by three.
void EmfPlayer::GradientFill(const Record& r) {
    const std::uint32_t vertices = r.U32(24), items = r.U32(28), mode = r.U32(32);
    constexpr std::uint64_t VerticesAt = 36;
    // The counts are widened to 64 bits first, so that a huge vertex count cannot wrap around and
    // pass the range check below.
    const std::uint64_t itemsAt = VerticesAt + std::uint64_t{vertices} * 16;
    const std::uint64_t itemSize = mode == 2 ? 12 : 8;
    // Both tables are checked in full before the loop. After that, an index below `vertices` is
    // enough to read a vertex within the record.
    if (!r.Has(VerticesAt, std::uint64_t{vertices} * 16) || !r.Has(itemsAt, std::uint64_t{items} * itemSize) || mode > 2)
        return Unconverted(r.type);
    struct Vertex {
        Point p;
        double c[3];
    };
    // Colour channels are 16 bits wide with the intensity in the high byte: 0xFF00 / 256 gives
    // 255, and 0x8000 gives 128. The fourth channel of a vertex is not read.
    const auto vertex = [&](std::uint32_t i) {
        const std::uint64_t at = VerticesAt + 16 * std::uint64_t{i};
        return Vertex{{double(r.I32(at)), double(r.I32(at + 4))}, {r.U16(at + 8) / 256.0, r.U16(at + 10) / 256.0, r.U16(at + 12) / 256.0}};
    };
    // Packs the channels with red lowest, as ColorRef takes them. The clamp also brings values
    // such as 0xFFFF / 256, just below 256, down to 255.
    const auto color = [](const double* c) {
        return ColorRef(static_cast<std::uint32_t>(std::clamp(c[0], 0.0, 255.0)) | static_cast<std::uint32_t>(std::clamp(c[1], 0.0, 255.0)) << 8 |
                        static_cast<std::uint32_t>(std::clamp(c[2], 0.0, 255.0)) << 16);
    };
    // Points are mapped to device space here, because the gradients use user space coordinates and
    // have to line up with paths that were mapped by the same matrix.
    const Matrix m = ToDevice();
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint64_t at = itemsAt + itemSize * i;
        if (mode < 2) {
            const std::uint32_t a = r.U32(at), b = r.U32(at + 4);
            // An item with a bad index is skipped alone; the remaining items are still drawn.
            if (a >= vertices || b >= vertices) continue;
            const Vertex va = vertex(a), vb = vertex(b);
            // The gradient line keeps one coordinate of the first vertex: mode 0 runs along x and
            // mode 1 along y, each from the first vertex's colour to the second's.
            const Point from = m.Apply(va.p), to = m.Apply(mode == 0 ? Point{vb.p.x, va.p.y} : Point{va.p.x, vb.p.y});
            const std::string id = canvas_.NewId("grad");
            canvas_.Define("<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + Number(from.x) + "\" y1=\"" +
                           Number(from.y) + "\" x2=\"" + Number(to.x) + "\" y2=\"" + Number(to.y) + "\"><stop offset=\"0\" stop-color=\"" +
                           color(va.c) + "\"/><stop offset=\"1\" stop-color=\"" + color(vb.c) + "\"/></linearGradient>\n");
            PathData path(m);
            AppendRectangle(path, {va.p.x, va.p.y, vb.p.x, vb.p.y});
            canvas_.Draw(dc_.clip, "<path d=\"" + path.str() + "\" fill=\"url(#" + id + ")\"/>");
            continue;
        }
        // SVG has no three-colour gradient: the triangle in flat-shaded pieces of its own
        // barycentric colours, finer when there are few triangles.
        const std::uint32_t ia = r.U32(at), ib = r.U32(at + 4), ic = r.U32(at + 8);
        if (ia >= vertices || ib >= vertices || ic >= vertices) continue;
        const Vertex v[3] = {vertex(ia), vertex(ib), vertex(ic)};
        // A triangle is cut into n * n pieces: 144 for up to 8 items, 16 for up to 64, and a
        // single one beyond that. Eight triangles thus make at most 1152 paths and sixty-four make
        // 1024, which keeps the output in bounds.
        const int n = items <= 8 ? 12 : items <= 64 ? 4 : 1;
        std::string e;
        // Maps grid coordinates to the triangle: u runs from vertex 0 to vertex 1 and w from
        // vertex 0 to vertex 2, so the points with u + w = 1 lie on the opposite edge.
        const auto at3 = [&](double u, double w) {
            return Point{v[0].p.x + (v[1].p.x - v[0].p.x) * u + (v[2].p.x - v[0].p.x) * w,
                         v[0].p.y + (v[1].p.y - v[0].p.y) * u + (v[2].p.y - v[0].p.y) * w};
        };
        // Each grid cell holds an upright piece and, except along the slanted edge, a flipped one
        // that fills the rest. For n = 4 that is 10 upright and 6 flipped pieces, 16 in all.
        for (int row = 0; row < n; ++row)
            for (int col = 0; col + row < n; ++col)
                for (int flip = 0; flip < (col + row + 1 < n ? 2 : 1); ++flip) {
                    Point p[3];
                    double cu, cw;
                    if (!flip) {
                        p[0] = at3(double(col) / n, double(row) / n), p[1] = at3(double(col + 1) / n, double(row) / n),
                        p[2] = at3(double(col) / n, double(row + 1) / n);
                        // The piece's centroid in grid coordinates, where its colour is sampled.
                        // With n = 1 both values are 1/3, so the triangle gets the average of its
                        // three vertex colours.
                        cu = (col + 1.0 / 3) / n, cw = (row + 1.0 / 3) / n;
                    } else {
                        p[0] = at3(double(col + 1) / n, double(row) / n), p[1] = at3(double(col + 1) / n, double(row + 1) / n),
                        p[2] = at3(double(col) / n, double(row + 1) / n);
                        // The flipped piece's corners average to two thirds of the cell in both
                        // directions.
                        cu = (col + 2.0 / 3) / n, cw = (row + 2.0 / 3) / n;
                    }
                    double c[3];
                    // The three weights add up to 1, so the mix stays within the range of the
                    // vertex colours.
                    for (int k = 0; k < 3; ++k) c[k] = v[0].c[k] * (1 - cu - cw) + v[1].c[k] * cu + v[2].c[k] * cw;
                    PathData path(m);
                    path.Move(p[0]), path.Line(p[1]), path.Line(p[2]), path.Close();
                    const std::string fill = color(c);
                    // A hairline of the same colour closes the seams between the pieces.
                    e = "<path d=\"" + path.str() + "\" fill=\"" + fill + "\" stroke=\"" + fill + "\" stroke-width=\"0.5\"/>";
                    canvas_.Draw(dc_.clip, e);
                }
    }
}

// Returns the id of an SVG pattern for the brush, defining it on first use. A monochrome brush
// takes its colours from the device context at the time of drawing, so one brush can lead to
// several patterns.
std::string EmfPlayer::PatternFor(const Brush& brush) {
    const std::string colours = brush.kind == Brush::Kind::Pattern && brush.monochrome
                                    ? ' ' + std::to_string(dc_.textColor) + ' ' + std::to_string(dc_.bkColor)
                                    : std::string();
    // The key must hold everything the definition depends on. A colour left out would let a later
    // fill reuse a pattern drawn in the old colours. For hatches, the background counts only in
    // opaque mode; otherwise a fixed value takes its place.
    const std::string key = brush.kind == Brush::Kind::Pattern
                                ? brush.patternImage + colours
                                : std::to_string(brush.hatch) + ' ' + std::to_string(brush.color) + ' ' +
                                      std::to_string(dc_.bkMode == BkOpaque ? dc_.bkColor : 0xFFFFFFFFu);
    if (const auto found = patternIds_.find(key); found != patternIds_.end()) return found->second;
    const std::string id = patternIds_[key] = canvas_.NewId("pattern");
    std::string e = "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\"";
    if (brush.kind == Brush::Kind::Pattern) {
        std::string image = brush.patternImage;
        // The stored image is black and white, so the current colours are put in by building a new
        // image from the mask: set bits take the background colour and clear bits the text colour.
        if (brush.monochrome && brush.mask) {
            RgbaImage coloured{brush.patternWidth, brush.patternHeight, {}};
            coloured.pixels.reserve(brush.mask->size() * 4);
            for (const std::uint8_t bit : *brush.mask) {
                const std::uint32_t c = bit ? dc_.bkColor : dc_.textColor; // COLORREF: red lowest
                coloured.pixels.insert(coloured.pixels.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 255});
            }
            image = PngDataUri(coloured);
        }
        e += " width=\"" + std::to_string(brush.patternWidth) + "\" height=\"" + std::to_string(brush.patternHeight) +
             "\"><image width=\"" + std::to_string(brush.patternWidth) + "\" height=\"" + std::to_string(brush.patternHeight) +
             "\" xlink:href=\"" + image + "\"/></pattern>\n";
        canvas_.Define(e);
        return id;
    }
    // HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS on an
    // 8 × 8 device-pixel cell, over the background colour in OPAQUE mode.
    e += " width=\"8\" height=\"8\">";
    // In the other mode no rectangle is written, so whatever lies below shows between the hatch
    // lines.
    if (dc_.bkMode == BkOpaque) e += "<rect width=\"8\" height=\"8\" fill=\"" + ColorRef(dc_.bkColor) + "\"/>";
    const std::string d = HatchCell(brush.hatch);
    e += "<path d=\"" + d + "\" fill=\"" + ColorRef(brush.color) + "\"/></pattern>\n";
    canvas_.Define(e);
    return id;
}

// Stores a brush made from the record's bitmap in the object slot the record names; a slot that
// Object does not provide leaves everything unchanged.
void EmfPlayer::CreatePatternBrush(const Record& r, bool monochrome) {
    GdiObject* object = Object(r.U32(8));
    if (!object) return;
    // The bits of a monochrome brush are read through a black-and-white ramp whatever its colour
    // table says (writers leave it out, or give DIB_PAL_INDICES).
    const auto dib = DecodeDib(r.Span(r.U32(16), r.U32(20)), r.Span(r.U32(24), r.U32(28)), monochrome || r.U32(12) == 1);
    Brush brush;
    // Patterns are embedded whole in the output, so their size is limited to 256 pixels each way.
    // On failure the slot still receives the grey brush, and later fills do not use what the slot
    // held before.
    if (!dib || dib->image.width > 256 || dib->image.height > 256) {
        brush.color = 0x808080; // an unreadable pattern shows as its middle grey
        Unconverted(r.type);
    } else {
        brush.kind = Brush::Kind::Pattern;
        brush.monochrome = monochrome;
        brush.patternWidth = dib->image.width;
        brush.patternHeight = dib->image.height;
        RgbaImage image = dib->image;
        // Unused alpha and pixels skipped by run-length data would otherwise leave holes in the
        // tiled pattern.
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
        brush.patternImage = PngDataUri(image);
        if (monochrome) {
            // One byte per pixel, held by a shared pointer so that copies of the brush, such as
            // the one made for each pattern blit, do not copy the pixels.
            auto mask = std::make_shared<std::vector<std::uint8_t>>();
            mask->reserve(image.pixels.size() / 4);
            // The ramp gives equal channels, so red alone decides. A 1-bit pattern yields exactly
            // 0 or 255; with 4 bits, index 7 reads as 119 and becomes 0, while index 8 reads as
            // 136 and becomes 1.
            for (std::size_t i = 0; i < image.pixels.size(); i += 4) mask->push_back(image.pixels[i] >= 128);
            brush.mask = std::move(mask);
        }
    }
    *object = brush;
}

} // namespace wk::qzic::emfsvg
