// Lines, curves, shapes, polygons and paths (MS-EMF 2.3.5 drawing records, 2.3.10 path
// bracket records), in their 32- and 16-bit point forms.
#include <cmath>

#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_types.h"
#include "formats/emfsvg/svg_text.h"

namespace wk::qzic::emfsvg {

namespace {

// The four values keep the record's order (left, top, right, bottom) and are not sorted, so right
// may be smaller than left.
Box BoxAt(const Record& r, std::uint64_t at) { return {double(r.I32(at)), double(r.I32(at + 4)), double(r.I32(at + 8)), double(r.I32(at + 12))}; }
Point PointAt(const Record& r, std::uint64_t at) { return {double(r.I32(at)), double(r.I32(at + 4))}; }

// The largest point count a record of this size can hold: counts beyond it are lies.
constexpr std::uint64_t PointBytes(bool small) { return small ? 4 : 8; }

} // namespace

void EmfPlayer::Points(const Record& r, std::uint64_t at, std::uint32_t count, bool small, std::vector<Point>& out) {
    out.clear();
    if (!r.Has(at, std::uint64_t{count} * PointBytes(small))) return;
    out.reserve(count);
    double left = 0, top = 0, right = 0, bottom = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = at + i * PointBytes(small);
        const Point q = small ? Point{double(r.I16(p)), double(r.I16(p + 2))} : Point{double(r.I32(p)), double(r.I32(p + 4))};
        if (i == 0) left = right = q.x, top = bottom = q.y;
        left = std::min(left, q.x), right = std::max(right, q.x), top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        out.push_back(q);
    }
    // The logical extent's corners in device space hold the drawn points' device extent.
    if (count == 0) return;
    const Matrix toDevice = ToDevice();
    for (const Point corner : {Point{left, top}, Point{right, top}, Point{left, bottom}, Point{right, bottom}})
        result_.drawn.Add(toDevice.Apply(corner));
}

// Handles the single-figure records. kind is the 32-bit record type even for 16-bit points, which
// small selects. The count is at byte 24 and the points start at 28. The …To kinds start at the
// current position and move it; the other kinds neither read nor change it.
void EmfPlayer::Poly(const Record& r, bool small, std::uint32_t kind) {
    std::vector<Point> pts;
    Points(r, 28, r.U32(24), small, pts);
    if (pts.empty()) {
        if (r.U32(24)) Unconverted(r.type); // a count the record cannot hold
        return;
    }
    PathData path(ToDevice());
    const bool continues = kind == EmrPolylineTo || kind == EmrPolyBezierTo;
    std::size_t first = 0;
    if (continues) {
        // A Move here would start a new subpath, and a later " Z" would then close back to this
        // point instead of the figure's real start.
        if (!(inPath_ && figureOpen_)) path.Move(dc_.current); // else the open figure goes on
    } else {
        // The first point is only the start, so a PolyBezier of 7 points is one start and two
        // curves.
        path.Move(pts[0]);
        first = 1;
    }
    if (kind == EmrPolyBezier || kind == EmrPolyBezierTo) {
        // Points that do not fill a group of three are dropped: PolyBezierTo with 7 points draws 0
        // to 2 and 3 to 5 and ignores point 6.
        for (std::size_t i = first; i + 2 < pts.size(); i += 3) path.Cubic(pts[i], pts[i + 1], pts[i + 2]);
    } else {
        for (std::size_t i = first; i < pts.size(); ++i) path.Line(pts[i]);
    }
    if (kind == EmrPolygon) path.Close();
    if (continues) {
        // The position must be the end of the last curve drawn: 7 points give 7 / 3 * 3 = 6, so
        // pts[5]. With 2 points used is 0 and the position stays.
        const std::size_t used = kind == EmrPolyBezierTo ? pts.size() / 3 * 3 : pts.size();
        if (used) dc_.current = pts[used - 1];
    }
    Shape(path, kind == EmrPolygon, true, continues);
}

// The record holds the number of figures at 24, the total of points at 28, one count per figure
// from 32, then the points of all figures in one run. With 2 figures the counts are at 32 and 36
// and the points start at 40.
void EmfPlayer::PolyPoly(const Record& r, bool small, bool closed) {
    const std::uint32_t polys = r.U32(24), total = r.U32(28);
    const std::uint64_t countsAt = 32, pointsAt = countsAt + std::uint64_t{polys} * 4;
    std::vector<Point> pts;
    if (!r.Has(countsAt, std::uint64_t{polys} * 4)) return Unconverted(r.type);
    Points(r, pointsAt, total, small, pts);
    // A total of 0 passes this test and leaves an empty path, which Shape() drops.
    if (pts.size() != total) return Unconverted(r.type);
    PathData path(ToDevice());
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < polys; ++i) {
        const std::uint32_t n = r.U32(countsAt + 4 * i);
        // at never exceeds total, so the subtraction cannot wrap. Figures already added before a
        // false count are still drawn.
        if (n > total - at) break; // the counts claim more points than the record has
        for (std::uint32_t k = 0; k < n; ++k) (k ? path.Line(pts[at + k]) : path.Move(pts[at + k]));
        if (closed && n) path.Close();
        at += n;
    }
    Shape(path, closed, true);
}

// Every point has a type byte, and these bytes follow the points: three 16-bit points end at 28 +
// 3 * 4 = 40, where the types begin. The current position is updated point by point, because a
// closed figure sends it back to its start.
void EmfPlayer::PolyDraw(const Record& r, bool small) {
    const std::uint32_t count = r.U32(24);
    std::vector<Point> pts;
    Points(r, 28, count, small, pts);
    const std::uint64_t typesAt = 28 + std::uint64_t{count} * PointBytes(small);
    if (pts.size() != count || !r.Has(typesAt, count)) return Unconverted(r.type);
    PathData path(ToDevice());
    path.Move(dc_.current);
    Point figureStart = dc_.current;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t type = r.U8(typesAt + i);
        // Bit 0 is the close flag and is masked off, so 2 and 3 are both lines and 4 and 5 both
        // curve points.
        switch (type & ~1u) {
        case 6: path.Move(pts[i]); figureStart = pts[i]; break; // PT_MOVETO
        case 2: path.Line(pts[i]); break;                        // PT_LINETO
        case 4:                                                  // PT_BEZIERTO, three points
            // One curve uses three points and their three type bytes, so i skips two. For the
            // types 4, 4, 5 the flag is found on the last byte, and the figure closes after the
            // curve.
            if (i + 2 < count) {
                path.Cubic(pts[i], pts[i + 1], pts[i + 2]);
                i += 2;
                type = r.U8(typesAt + i); // the figure closes at the curve's last point
            }
            break;
        default: break;
        }
        dc_.current = pts[i];
        if (type & 1) { // PT_CLOSEFIGURE
            path.Close();
            dc_.current = figureStart;
        }
    }
    Shape(path, false, true);
}

// Record handlers pass their figures through here, and this decides when they appear. Inside a
// path bracket the text is appended to path_, and fill and stroke are ignored until a fill or
// stroke path record. Outside one it is painted at once. The coordinates are already in device
// space, so a transform changed in mid-bracket leaves the earlier figures where they were.
void EmfPlayer::Shape(const PathData& figures, bool fill, bool stroke, bool leavesFigureOpen) {
    if (figures.empty()) return;
    if (inPath_) {
        if (!path_.empty()) path_ += ' ';
        path_ += figures.str();
        figureOpen_ = leavesFigureOpen; // the next LINETO or …TO record goes on from here
        return;
    }
    Paint(figures.str(), fill, stroke, dc_.fillMode == 1);
}

// A brush that is neither null nor solid is referred to by the id that PatternFor() returns.
std::string EmfPlayer::FillAttributes(const Brush& brush) {
    switch (brush.kind) {
    case Brush::Kind::Null: return " fill=\"none\"";
    case Brush::Kind::Solid: return " fill=\"" + ColorRef(brush.color) + "\"";
    default: return " fill=\"url(#" + PatternFor(brush) + ")\"";
    }
}

std::string EmfPlayer::StrokeAttributes(const Pen& pen, const Matrix& toDevice) {
    if (!pen.visible) return " stroke=\"none\"";
    const double scale = toDevice.MeanScale();
    // A cosmetic pen is one pixel of the picture; a geometric one never thinner (GDI rounds its
    // device width up to one).
    const double pixel = device_.outputPixel;
    const double width = pen.cosmetic ? pixel : std::max(pen.width * scale, pixel);
    // SVG's defaults (width 1, butt caps, miter joins) are left out: they suit cosmetic pens.
    std::string out = " stroke=\"" + ColorRef(pen.color) + "\"";
    if (width != 1) out += " stroke-width=\"" + Number(width) + "\"";
    if (!pen.cosmetic && width > 1.5 * pixel) { // ends and joins of a line of about one pixel show nothing
        out += pen.endCap == PsEndcapSquare ? " stroke-linecap=\"square\"" : pen.endCap == PsEndcapFlat ? "" : " stroke-linecap=\"round\"";
        out += pen.join == PsJoinBevel ? " stroke-linejoin=\"bevel\"" : pen.join == PsJoinMiter ? "" : " stroke-linejoin=\"round\"";
        if (pen.join == PsJoinMiter) out += " stroke-miterlimit=\"" + Number(dc_.miterLimit) + "\"";
    }
    std::vector<double> dashes;
    const double unit = pen.cosmetic ? pixel : width;
    switch (pen.style) {
    case PsDash: dashes = pen.cosmetic ? std::vector<double>{18, 6} : std::vector<double>{3, 1}; break;
    case PsDot: dashes = pen.cosmetic ? std::vector<double>{3, 3} : std::vector<double>{1, 1}; break;
    case PsDashDot: dashes = pen.cosmetic ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3, 1, 1, 1}; break;
    case PsDashDotDot: dashes = pen.cosmetic ? std::vector<double>{9, 3, 3, 3, 3, 3} : std::vector<double>{3, 1, 1, 1, 1, 1}; break;
    case PsAlternate: dashes = {1, 1}; break;
    case PsUserStyle:
        for (const double d : pen.userDashes) dashes.push_back(d * (pen.cosmetic ? pixel : scale) / unit);
        break;
    default: break;
    }
    if (!dashes.empty()) {
        double sum = 0;
        for (const double d : dashes) sum += d;
        if (sum > 0) {
            out += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < dashes.size(); ++i) {
                if (i) out += ' ';
                AppendNumber(out, dashes[i] * unit);
            }
            out += '"';
        }
    }
    return out;
}

namespace {

// The binary raster operations (SETROP2, R2_BLACK 1 to R2_WHITE 16) as SVG can draw them: the
// pen or brush colour as it is, inverted, black or white, composited with what is below by a
// blend mode. On black and white the blends are exact (difference is XOR, multiply is AND,
// lighten is OR); the mixes that invert the destination first, or the result, are drawn as the
// nearest copy and counted as approximate.
struct Mix {
    enum class Colour : std::uint8_t { Same, Inverted, Black, White, None } colour;
    const char* blend; // mix-blend-mode, or null for a plain copy
    bool exact;
};
constexpr Mix Mixes[17] = {
    {Mix::Colour::Same, nullptr, false},          // 0: no such mix, drawn as a copy
    {Mix::Colour::Black, nullptr, true},          // R2_BLACK
    {Mix::Colour::Inverted, nullptr, false},      // R2_NOTMERGEPEN: NOT (dest OR pen)
    {Mix::Colour::Inverted, "multiply", true},    // R2_MASKNOTPEN: dest AND NOT pen
    {Mix::Colour::Inverted, nullptr, true},       // R2_NOTCOPYPEN
    {Mix::Colour::Same, nullptr, false},          // R2_MASKPENNOT: pen AND NOT dest
    {Mix::Colour::White, "difference", true},     // R2_NOT
    {Mix::Colour::Same, "difference", true},      // R2_XORPEN
    {Mix::Colour::Inverted, nullptr, false},      // R2_NOTMASKPEN: NOT (dest AND pen)
    {Mix::Colour::Same, "multiply", true},        // R2_MASKPEN
    {Mix::Colour::Inverted, "difference", true},  // R2_NOTXORPEN: dest XOR NOT pen
    {Mix::Colour::None, nullptr, true},           // R2_NOP
    {Mix::Colour::Inverted, "lighten", true},     // R2_MERGENOTPEN: dest OR NOT pen
    {Mix::Colour::Same, nullptr, true},           // R2_COPYPEN
    {Mix::Colour::Same, nullptr, false},          // R2_MERGEPENNOT: pen OR NOT dest
    {Mix::Colour::Same, "lighten", true},         // R2_MERGEPEN
    {Mix::Colour::White, nullptr, true},          // R2_WHITE
};

std::uint32_t MixColour(const Mix& mix, std::uint32_t c) {
    switch (mix.colour) {
    case Mix::Colour::Inverted: return ~c & 0xFFFFFF;
    case Mix::Colour::Black: return 0;
    case Mix::Colour::White: return 0xFFFFFF;
    default: return c;
    }
}

} // namespace

void EmfPlayer::Paint(const std::string& d, bool fill, bool stroke, bool evenOdd) {
    const Mix& mix = Mixes[dc_.rop2 <= 16 ? dc_.rop2 : 0];
    if (d.empty() || mix.colour == Mix::Colour::None) return;
    Brush brush = dc_.brush;
    Pen pen = dc_.pen;
    if (mix.colour != Mix::Colour::Same) {
        if (brush.kind != Brush::Kind::Null) brush = {Brush::Kind::Solid, MixColour(mix, brush.color)};
        pen.color = MixColour(mix, pen.color);
    }
    const bool filled = fill && brush.kind != Brush::Kind::Null;
    const bool stroked = stroke && pen.visible;
    if (!filled && !stroked) return;
    if (!mix.exact) Approximated(EmrSetRop2);
    std::string e = "<path d=\"" + d + "\"";
    e += filled ? FillAttributes(brush) : " fill=\"none\"";
    if (filled && evenOdd) e += " fill-rule=\"evenodd\"";
    if (stroked) e += StrokeAttributes(pen, ToDevice());
    e += BlendStyle(mix.blend);
    e += "/>";
    canvas_.Draw(dc_.clip, e);
}

// at is the start of the region data: a 32-byte header with the rectangle count at +8, then 16
// bytes per rectangle. A count that does not fit and a count of 0 both give an empty string, which
// callers take as nothing to draw.
std::string EmfPlayer::RegionPath(const Record& r, std::uint64_t at, const Matrix& m) const {
    const std::uint32_t count = r.U32(at + 8);
    const std::uint64_t rectsAt = at + 32;
    PathData path(m);
    if (!r.Has(rectsAt, std::uint64_t{count} * 16)) return {};
    for (std::uint32_t i = 0; i < count; ++i) AppendRectangle(path, BoxAt(r, rectsAt + 16 * std::uint64_t{i}));
    return path.str();
}

// Returns false just for types it does not handle, so the caller can try elsewhere. A record that
// was recognised but drew nothing still returns true.
bool EmfPlayer::PlayShape(const Record& r) {
    switch (r.type) {
    case EmrPolyBezier: case EmrPolygon: case EmrPolyline: case EmrPolyBezierTo: case EmrPolylineTo:
        Poly(r, false, r.type);
        return true;
    case EmrPolyBezier16: case EmrPolygon16: case EmrPolyline16: case EmrPolyBezierTo16: case EmrPolylineTo16:
        // The 16-bit types run in the same order as the 32-bit ones, 85 - 2 = 83 apart:
        // EmrPolyBezierTo16 is 88 and becomes 5, EmrPolyBezierTo.
        Poly(r, true, r.type - (EmrPolyBezier16 - EmrPolyBezier));
        return true;
    case EmrPolyPolyline: case EmrPolyPolyline16: PolyPoly(r, r.type == EmrPolyPolyline16, false); return true;
    case EmrPolyPolygon: case EmrPolyPolygon16: PolyPoly(r, r.type == EmrPolyPolygon16, true); return true;
    case EmrPolyDraw: case EmrPolyDraw16: PolyDraw(r, r.type == EmrPolyDraw16); return true;
    case EmrLineTo: {
        const Point to = PointAt(r, 8);
        PathData path(ToDevice());
        if (!(inPath_ && figureOpen_)) path.Move(dc_.current);
        path.Line(to);
        dc_.current = to;
        Shape(path, false, true, true);
        return true;
    }
    case EmrRectangle: case EmrEllipse: case EmrRoundRect: {
        PathData path(ToDevice());
        const Box box = BoxAt(r, 8);
        if (r.type == EmrRectangle) AppendRectangle(path, box);
        else if (r.type == EmrEllipse) AppendEllipse(path, box);
        else AppendRoundRect(path, box, r.I32(24), r.I32(28));
        Shape(path, true, true);
        return true;
    }
    case EmrArc: case EmrChord: case EmrPie: case EmrArcTo: {
        PathData path(ToDevice());
        const bool to = r.type == EmrArcTo;
        // Only EmrArcTo is tied to the current position: it starts there and leaves it at the
        // arc's end. The other three do neither.
        if (to && !(inPath_ && figureOpen_)) path.Move(dc_.current);
        const ArcKind kind = r.type == EmrChord ? ArcKind::Chord : r.type == EmrPie ? ArcKind::Pie : ArcKind::Open;
        const Point end = AppendArc(path, BoxAt(r, 8), PointAt(r, 24), PointAt(r, 32), dc_.clockwise, kind, to);
        if (to) dc_.current = end;
        Shape(path, kind != ArcKind::Open, true, to);
        return true;
    }
    case EmrAngleArc: {
        PathData path(ToDevice());
        if (!(inPath_ && figureOpen_)) path.Move(dc_.current);
        dc_.current = AppendAngleArc(path, PointAt(r, 8), r.U32(16), r.F32(20), r.F32(24));
        Shape(path, false, true, true);
        return true;
    }
    case EmrSetPixelV: {
        // The transform moves the pixel but does not size it: it stays 1 by 1 in device units.
        const Point p = ToDevice().Apply(PointAt(r, 8));
        canvas_.Draw(dc_.clip, "<rect x=\"" + Number(p.x) + "\" y=\"" + Number(p.y) + "\" width=\"1\" height=\"1\" fill=\"" +
                                   ColorRef(r.U32(16)) + "\"/>");
        return true;
    }
    case EmrBeginPath: inPath_ = true; path_.clear(); figureOpen_ = false; return true;
    // path_ is kept, because the fill and stroke records that follow the bracket draw from it.
    // EmrAbortPath throws it away instead.
    case EmrEndPath: inPath_ = false; figureOpen_ = false; return true;
    case EmrAbortPath: inPath_ = false; path_.clear(); figureOpen_ = false; return true;
    case EmrCloseFigure:
        if (inPath_ && !path_.empty()) path_ += " Z";
        // The next LINETO or …TO record must now write its own Move.
        figureOpen_ = false;
        return true;
    case EmrFillPath: case EmrStrokePath: case EmrStrokeAndFillPath: {
        if (inPath_) return true; // only a closed bracket can be drawn
        const bool fill = r.type != EmrStrokePath, stroke = r.type != EmrFillPath;
        Paint(path_, fill, stroke, dc_.fillMode == 1);
        // Painting uses the path up, so a second fill or stroke record without a new bracket draws
        // nothing.
        path_.clear();
        return true;
    }
    case EmrFillRgn: case EmrPaintRgn: {
        const bool fill = r.type == EmrFillRgn;
        // EmrFillRgn has a brush index at 28 ahead of its region data; EmrPaintRgn has none and
        // uses the selected brush.
        const std::uint64_t at = fill ? 32 : 28;
        Brush brush = dc_.brush;
        if (fill) {
            const std::uint32_t index = r.U32(28);
            // SelectObject() works on dc_, so the state is saved, the brush copied out and the
            // state put back. Without that the region's brush would stay selected for later
            // records.
            const DcState keep = dc_;
            SelectObject(index);
            brush = dc_.brush;
            dc_ = keep;
        }
        const std::string d = RegionPath(r, at, ToDevice());
        if (d.empty() || brush.kind == Brush::Kind::Null) return true;
        canvas_.Draw(dc_.clip, "<path d=\"" + d + "\"" + FillAttributes(brush) + "/>");
        return true;
    }
    case EmrFrameRgn: {
        const DcState keep = dc_;
        SelectObject(r.U32(28));
        const Brush brush = dc_.brush;
        dc_ = keep;
        const std::string d = RegionPath(r, 40, ToDevice());
        if (d.empty() || brush.kind != Brush::Kind::Solid) return true;
        // The frame lies inside the region: a stroke twice as wide, clipped to the region.
        const double w = std::max(1.0, double(r.I32(32)) * ToDevice().MeanScale());
        // Clipping at the outline removes the outer half of the stroke: for w = 3 the stroke is 6
        // and 3 remain inside. The clip is added to a copy, so dc_.clip is unchanged for later
        // records.
        ClipChain clip = dc_.clip;
        clip.push_back(canvas_.NewClip(d, false));
        canvas_.Draw(clip, "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + ColorRef(brush.color) + "\" stroke-width=\"" +
                               Number(2 * w) + "\"/>");
        return true;
    }
    default: return false;
    }
}

} // namespace wk::qzic::emfsvg
