/*
 * Plays the EMF+ records that travel inside EMF comments and draws them as SVG on the canvas of
 * the surrounding EMF player. PlayComment cuts a comment into records and Play handles each one:
 * object records fill numbered slots, state records change the current state, and drawing records
 * look up the slots, map their points with ToDevice and emit elements. Slots, saved states and
 * unfinished object pieces live on from one comment to the next, so comments must be played in
 * file order and an object stored before it is used. Gradients, patterns and clip paths are
 * defined on the canvas before the element that refers to them.
 */
#include "formats/emfsvg/emf_plus_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_plus_objects.h"
#include "formats/emfsvg/emf_to_svg.h"
#include "formats/emfsvg/path_data.h"
#include "formats/emfsvg/svg_text.h"
#include "formats/metafile/emf_header.h"
#include "formats/metafile/wmf_header.h"

namespace wk::qzic::emfsvg {

namespace {

constexpr std::uint32_t EmfPlusIdentifier = 0x2B464D45; // "EMF+"

enum : std::uint16_t {
    Header = 0x4001, EndOfFile = 0x4002, Comment = 0x4003, GetDC = 0x4004, ObjectRecord = 0x4008, Clear = 0x4009,
    FillRects = 0x400A, DrawRects = 0x400B, FillPolygon = 0x400C, DrawLines = 0x400D, FillEllipse = 0x400E,
    DrawEllipse = 0x400F, FillPie = 0x4010, DrawPie = 0x4011, DrawArc = 0x4012, FillRegion = 0x4013,
    FillPathRecord = 0x4014, DrawPathRecord = 0x4015, FillClosedCurve = 0x4016, DrawClosedCurve = 0x4017,
    DrawCurve = 0x4018, DrawBeziers = 0x4019, DrawImageRecord = 0x401A, DrawImagePoints = 0x401B,
    DrawStringRecord = 0x401C, SetRenderingOrigin = 0x401D, SetAntiAliasMode = 0x401E, SetTextRenderingHint = 0x401F,
    SetTextContrast = 0x4020, SetInterpolationMode = 0x4021, SetPixelOffsetMode = 0x4022, SetCompositingMode = 0x4023,
    SetCompositingQuality = 0x4024, Save = 0x4025, Restore = 0x4026, BeginContainer = 0x4027,
    BeginContainerNoParams = 0x4028, EndContainer = 0x4029, SetWorldTransform = 0x402A, ResetWorldTransform = 0x402B,
    MultiplyWorldTransform = 0x402C, TranslateWorldTransform = 0x402D, ScaleWorldTransform = 0x402E,
    RotateWorldTransform = 0x402F, SetPageTransform = 0x4030, ResetClip = 0x4031, SetClipRect = 0x4032,
    SetClipPath = 0x4033, SetClipRegion = 0x4034, OffsetClip = 0x4035, DrawDriverStringRecord = 0x4036,
    StrokeFillPath = 0x4037, SerializableObject = 0x4038, SetTSGraphics = 0x4039, SetTSClip = 0x403A,
};

// What a flag bit means depends on the record type: 0x8000 marks a literal colour in fill and text
// records but a continued piece in object records, and 0x2000 means append for transforms, close
// for lines and nonzero winding for polygons and closed curves.
constexpr std::uint16_t Compressed = 0x4000, ColorFlag = 0x8000, Relative = 0x0800, Append = 0x2000;

// Device pixels per page unit (MS-EMFPLUS 2.1.1.33 UnitType).
double UnitScale(std::uint32_t unit, double dpi) {
    switch (unit) {
    // At 96 dpi, unit 3 gives 96 / 72 = 1.333 pixels and unit 6 gives 3.78. Values outside 3 to 6
    // count as one pixel.
    case 3: return dpi / 72;
    case 4: return dpi;
    case 5: return dpi / 300;
    case 6: return dpi / 25.4;
    default: return 1;
    }
}

// ColorRef expects red in the low byte, so red and blue are swapped: 0xFF112233 is passed on as
// 0x332211. The alpha is dropped here and has to be written separately.
std::string Argb(std::uint32_t c) { return ColorRef((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16); }
double Alpha(std::uint32_t c) { return (c >> 24) / 255.0; }
// The text starts with a space so that it can be appended to an element directly. The opacity is
// written only below full alpha.
std::string PaintAttribute(const char* name, std::uint32_t argb) {
    std::string out = std::string(" ") + name + "=\"" + Argb(argb) + "\"";
    if (Alpha(argb) < 1) out += std::string(" ") + name + "-opacity=\"" + Number(Alpha(argb)) + "\"";
    return out;
}

// The figures of an EMF+ path (point types 0 start, 1 line, 3 Bézier; 0x80 closes).
std::string PathText(const plus::Path& path, const Matrix& m) {
    PathData d(m);
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const std::uint8_t type = path.types[i] & 7;
        // The first point always starts a figure, whatever its type says, so the path data never
        // begins with a line or curve.
        if (type == 0 || i == 0) d.Move(path.points[i]);
        else if (type == 3 && i + 2 < path.points.size()) {
            // A Bézier step takes two control points and an end point. Moving the index to the end
            // point makes the close test below look at that point's flag: the types 0, 3, 3, 0x83
            // give one closed curve. With fewer than three points left, the point is joined by a
            // line.
            d.Cubic(path.points[i], path.points[i + 1], path.points[i + 2]);
            i += 2;
        } else d.Line(path.points[i]);
        if (path.types[std::min(i, path.types.size() - 1)] & 0x80) d.Close();
    }
    return d.str();
}

// A cardinal spline through the points (GDI+ curves) as Bézier segments.
void AppendCurve(PathData& d, const std::vector<Point>& p, double tension, bool closed, std::size_t first, std::size_t segments) {
    const std::size_t n = p.size();
    if (n < 2) return;
    // The control points lie along the chord between a point's two neighbours. With tension 0.5
    // the factor is 1/6: for the open points x = 0, 6, 12 the first segment gets controls at 1 and
    // 4.
    const double t = tension / 3;
    // A closed curve wraps the index round, so -1 is the last point. An open curve repeats its end
    // points as the missing neighbours.
    const auto at = [&](std::ptrdiff_t i) {
        if (closed) return p[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + n) % n)];
        return p[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    // A closed curve needs one segment for each point, to return to its start; an open one has at
    // most one fewer and stops earlier if fewer segments are asked for.
    const std::size_t last = closed ? n : std::min(n - 1, first + segments);
    d.Move(at(static_cast<std::ptrdiff_t>(first)));
    for (std::size_t i = first; i < last; ++i) {
        const auto k = static_cast<std::ptrdiff_t>(i);
        const Point p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
        d.Cubic({p1.x + (p2.x - p0.x) * t, p1.y + (p2.y - p0.y) * t}, {p2.x - (p3.x - p1.x) * t, p2.y - (p3.y - p1.y) * t}, p2);
    }
    if (closed) d.Close();
}

// font-family, font-size and the style attributes of an EMF+ font at an em size.
std::string FontAttributes(const plus::Font& font, double em) {
    // DrawString measures with a request built from the same three fields. Keep the two alike, or
    // the lines are spaced by the metrics of another face than the one written.
    FontRequest request;
    request.face = font.family;
    request.weight = font.style & 1 ? 700 : 400;
    request.italic = font.style & 2;
    std::string e = " font-family=\"" + FontFamilyList(request);
    e += "\" font-size=\"" + Number(em) + "\"";
    if (font.style & 1) e += " font-weight=\"bold\"";
    if (font.style & 2) e += " font-style=\"italic\"";
    if (font.style & 12) e += std::string(" text-decoration=\"") + (font.style & 4 ? "underline " : "") + (font.style & 8 ? "line-through" : "") + "\"";
    return e;
}

} // namespace

double EmfPlusPlayer::EmInWorld(const plus::Font& font) const {
    // A font in another unit than the page's is converted through device pixels.
    if (font.unit == 0 || font.unit == state_.pageUnit) return font.emSize;
    // The result is in the units that ToDevice scales, so that the text's transform brings it back
    // to the right size. A 12-unit font of unit 3 at 96 dpi is 16 pixels; on a page in unit 4 with
    // scale 1 it becomes 16 / 96, about 0.167.
    const double page = state_.pageUnit <= 1 ? 1 : UnitScale(state_.pageUnit, dpiY_) * state_.pageScale;
    return font.emSize * UnitScale(font.unit, dpiY_) / page;
}

// Non-finite values become 0, as in the object readers, so the coordinate arithmetic in Play
// starts from finite numbers.
float EmfPlusPlayer::Rec::F(std::uint64_t at) const {
    const std::uint32_t bits = U(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return std::isfinite(v) ? v : 0.0f;
}

EmfPlusPlayer::EmfPlusPlayer(EmfPlayer& gdi) : gdi_(gdi) {}
EmfPlusPlayer::~EmfPlusPlayer() = default;

void EmfPlusPlayer::Unconverted(std::uint32_t type) { gdi_.Unconverted(type); }

// Returns false for a comment that isn't EMF+ or whose stated size doesn't fit, and true once its
// records have been taken up, even if they break off early.
bool EmfPlusPlayer::PlayComment(const Record& comment) {
    const std::uint32_t size = comment.U32(8);
    if (comment.U32(12) != EmfPlusIdentifier || size < 4 || !comment.Has(12, size)) return false;
    // The size counts the identifier too, so the records start at 16 and are four bytes shorter.
    const ByteSpan data = comment.bytes.subspan(16, size - 4);
    const LeBytes in(data);
    for (std::uint64_t at = 0; at + 12 <= data.size();) {
        const std::uint16_t type = *in.U16(at), flags = *in.U16(at + 2);
        const std::uint32_t recordSize = *in.U32(at + 4), dataSize = *in.U32(at + 8);
        // A damaged header ends this comment, since the start of the next record can't be known.
        // Testing for 12 first keeps the subtraction from wrapping and makes sure that the loop
        // moves forward. The record may be longer than its data, which leaves room for padding.
        if (recordSize < 12 || !Fits(data.size(), at, recordSize) || dataSize > recordSize - 12) break;
        // Set anew for each record, so after the comment it tells whether the last record played
        // was a GetDC.
        getDc_ = type == GetDC;
        Play({type, flags, data.subspan(at + 12, dataSize)});
        at += recordSize;
    }
    return true;
}

Matrix EmfPlusPlayer::ToDevice() const {
    // EMF+ device pixels at the header's DPI, then the reference device of the EMF.
    const double page = state_.pageUnit <= 1 ? 1 : UnitScale(state_.pageUnit, dpiX_) * state_.pageScale;
    // The two axes are scaled apart because the header can give different resolutions. The page
    // scale has no effect while the page unit is 0 or 1.
    const double pageY = state_.pageUnit <= 1 ? 1 : UnitScale(state_.pageUnit, dpiY_) * state_.pageScale;
    const double toRefX = gdi_.device_.pixelsPerMmX * 25.4 / dpiX_, toRefY = gdi_.device_.pixelsPerMmY * 25.4 / dpiY_;
    // The world transform comes first and the scale to the device after it; the other order would
    // leave the world's translation unscaled.
    return state_.world.Then(Matrix::Scale(page * toRefX, pageY * toRefY));
}

bool EmfPlusPlayer::ReadPoints(const Rec& r, std::uint64_t at, std::uint32_t count, bool relative, std::vector<Point>& out) const {
    // Relative steps take precedence when both flags are set, because ReadPointList tests for them
    // first.
    return plus::ReadPointList(r.data, at, count, r.flags & Compressed, relative && (r.flags & Relative), out);
}

void EmfPlusPlayer::StoreObject(const Rec& r) {
    // The low byte names the slot and the next seven bits the kind of object.
    const std::uint32_t id = r.flags & 0xFF, kind = (r.flags >> 8) & 0x7F;
    if (id >= objects_.size()) return;
    ByteSpan data = r.data;
    if (r.flags & 0x8000) { // continued: the total size leads, the pieces follow in order
        if (data.size() < 4) return;
        // The flags of the first piece are kept, to be compared with those of the record that
        // closes the run.
        if (continued_.empty()) continuedFlags_ = r.flags;
        continued_.insert(continued_.end(), data.begin() + 4, data.end());
        // Pending bytes are dropped once they pass 64 MiB, which bounds the memory that an
        // unfinished object can hold.
        if (continued_.size() > (64u << 20)) continued_.clear();
        return;
    }
    std::vector<std::uint8_t> whole;
    // A record without the high bit ends the run. The pieces are joined to it only if it names the
    // same slot and kind; otherwise they are discarded and the record stands alone.
    if (!continued_.empty() && (continuedFlags_ & 0x7FFF) == (r.flags & 0x7FFF)) {
        whole = std::move(continued_);
        whole.insert(whole.end(), data.begin(), data.end());
        // The span now points into the joined buffer, which must therefore live until the object
        // has been read.
        data = whole;
    }
    continued_.clear();
    plus::Object& slot = objects_[id];
    // The slot is emptied before reading, so a failed read leaves it empty and later records can't
    // draw with the object that it held before.
    slot = std::monostate{};
    switch (kind) {
    case 1: if (auto b = plus::ReadBrush(data)) slot = std::make_shared<plus::Brush>(*b); break;
    case 2: if (auto p = plus::ReadPen(data)) slot = std::make_shared<plus::Pen>(*p); break;
    case 3: if (auto p = plus::ReadPath(data)) slot = std::make_shared<plus::Path>(*p); break;
    case 4: {
        // Regions: a single rectangle, path, empty or infinite node is kept as a path.
        const LeBytes in(data);
        const std::uint32_t node = in.U32(8).value_or(0);
        auto path = std::make_shared<plus::Path>();
        if (node == 0x10000000 && in.Has(12, 16)) {
            float v[4];
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t bits = *in.U32(12 + 4 * i);
                std::memcpy(&v[i], &bits, 4);
            }
            // The node stores a corner and a size, which become four corners in order round the
            // rectangle. The last type, 0x81, is a line that also closes the figure.
            path->points = {{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
            path->types = {0, 1, 1, 0x81};
        } else if (node == 0x10000001 && in.Has(12, 4)) {
            const std::uint32_t size = *in.U32(12);
            if (in.Has(16, size))
                if (auto p = plus::ReadPath(data.subspan(16, size))) *path = *p;
        } else if (node == 0x10000003) {
            // An infinite region becomes a very large square, since a path needs finite edges.
            path->points = {{-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6}};
            path->types = {0, 1, 1, 0x81};
        } else if (node != 0x10000002) {
            // Other nodes are counted as unconverted, yet the slot still receives an empty path,
            // so records that name it find a path object.
            Unconverted(0x4008);
        }
        slot = path;
        break;
    }
    case 5:
        // Metafiles are sorted out here because ReadImage accepts bitmaps only. Both end up as an
        // Image, and DrawImage tells them apart by whether the nested id is set.
        if (LeBytes(data).U32(4) == 2u) { // a metafile
            if (auto nested = NestedMetafile(data)) slot = nested; else Unconverted(0x4008);
        } else if (auto i = plus::ReadImage(data)) {
            slot = std::make_shared<plus::Image>(*i);
        } else {
            Unconverted(0x4008);
        }
        break;
    case 6: if (auto f = plus::ReadFont(data)) slot = std::make_shared<plus::Font>(*f); break;
    case 7: if (auto s = plus::ReadStringFormat(data)) slot = std::make_shared<plus::StringFormat>(*s); break;
    default: break;
    }
}

// Returns a fill attribute with a leading space; for anything but a solid colour it first adds a
// definition to the canvas, a new one at each call. Path data is already in device coordinates, so
// m is worked into the gradient and texture transforms to keep the paint in step with the shape.
std::string EmfPlusPlayer::BrushPaint(const plus::Brush& b, const Matrix& m) {
    SvgCanvas& canvas = gdi_.canvas_;
    switch (b.kind) {
    case plus::Brush::Kind::Solid: return PaintAttribute("fill", b.color);
    case plus::Brush::Kind::Hatch: {
        const std::string id = canvas.NewId("hatch");
        const std::string d = HatchCell(b.hatch);
        // The background fills the whole cell and the hatch lies on top. No transform is applied,
        // so the cell stays 8 units wide however the world is scaled.
        canvas.Define("<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"" +
                      PaintAttribute("fill", b.color2) + "/><path d=\"" + d + "\"" + PaintAttribute("fill", b.color) + "/></pattern>\n");
        return " fill=\"url(#" + id + ")\"";
    }
    case plus::Brush::Kind::LinearGradient: {
        const std::string id = canvas.NewId("grad");
        // The gradient runs level along the top edge of its rectangle, from x to x + w; any slant
        // comes from the brush's transform.
        std::string e = "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + Number(b.x) + "\" y1=\"" +
                        Number(b.y) + "\" x2=\"" + Number(b.x + b.w) + "\" y2=\"" + Number(b.y) + "\" gradientTransform=\"" +
                        MatrixText(b.transform.Then(m)) + "\"";
        // Wrap 4 writes no attribute, so SVG's default of extending the end colours applies; 0
        // repeats the gradient, and other values mirror it.
        e += b.wrap == 4 ? "" : (b.wrap == 0 ? " spreadMethod=\"repeat\"" : " spreadMethod=\"reflect\"");
        e += '>';
        // The two plain colours serve only when no preset stops were read; otherwise the stops
        // alone define the ramp.
        if (b.stops.empty()) {
            e += "<stop offset=\"0\" stop-color=\"" + Argb(b.color) + "\" stop-opacity=\"" + Number(Alpha(b.color)) + "\"/>";
            e += "<stop offset=\"1\" stop-color=\"" + Argb(b.color2) + "\" stop-opacity=\"" + Number(Alpha(b.color2)) + "\"/>";
        }
        for (const auto& [at, c] : b.stops)
            e += "<stop offset=\"" + Number(std::clamp(at, 0.0, 1.0)) + "\" stop-color=\"" + Argb(c) + "\" stop-opacity=\"" + Number(Alpha(c)) + "\"/>";
        canvas.Define(e + "</linearGradient>\n");
        return " fill=\"url(#" + id + ")\"";
    }
    case plus::Brush::Kind::PathGradient: {
        // Approximated by a radial gradient over the boundary's bounding ellipse.
        const std::string id = canvas.NewId("grad");
        // The lower limit keeps the matrix below invertible when the boundary is empty or flat.
        const double rx = std::max(b.w / 2, 1e-3), ry = std::max(b.h / 2, 1e-3);
        // Maps the unit circle onto the ellipse inside the bounds and then to the device: bounds
        // at 10, 20 of size 100 by 40 give radii 50 and 20 round the point 60, 40.
        const Matrix unit = Matrix::Scale(rx, ry).Then(Matrix::Translate(b.x + rx, b.y + ry)).Then(b.transform).Then(m);
        // The focus has to be given in unit circle coordinates, so the centre is taken to the
        // device and back through the inverse. In the example above a centre at 60, 40 becomes 0,
        // 0. A matrix without an inverse falls back to a default point.
        const Point c = unit.Inverse() ? unit.Inverse()->Apply(b.transform.Then(m).Apply(b.centre)) : Point{};
        canvas.Define("<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"0\" cy=\"0\" r=\"1\" fx=\"" + Number(c.x) +
                      "\" fy=\"" + Number(c.y) + "\" gradientTransform=\"" + MatrixText(unit) + "\"><stop offset=\"0\" stop-color=\"" +
                      Argb(b.color) + "\" stop-opacity=\"" + Number(Alpha(b.color)) + "\"/><stop offset=\"1\" stop-color=\"" + Argb(b.color2) +
                      "\" stop-opacity=\"" + Number(Alpha(b.color2)) + "\"/></radialGradient>\n");
        return " fill=\"url(#" + id + ")\"";
    }
    case plus::Brush::Kind::Texture: {
        const std::string id = canvas.NewId("texture");
        // One tile is as large as the image in pixels, so only the transform decides how large the
        // texture appears.
        canvas.Define("<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" width=\"" + std::to_string(b.imageWidth) + "\" height=\"" +
                      std::to_string(b.imageHeight) + "\" patternTransform=\"" + MatrixText(b.transform.Then(m)) + "\"><image width=\"" +
                      std::to_string(b.imageWidth) + "\" height=\"" + std::to_string(b.imageHeight) + "\" xlink:href=\"" + b.image +
                      "\"/></pattern>\n");
        return " fill=\"url(#" + id + ")\"";
    }
    }
    return " fill=\"none\"";
}

// An empty result means that the slot holds no brush, and the callers then draw nothing. A present
// brush gives some fill text, so the two cases can't be confused.
std::string EmfPlusPlayer::FillFor(const Rec&, std::uint32_t brushOrColor, bool isColor, const Matrix& m) {
    if (isColor) return PaintAttribute("fill", brushOrColor);
    if (brushOrColor < objects_.size())
        if (const auto* b = std::get_if<std::shared_ptr<plus::Brush>>(&objects_[brushOrColor])) return BrushPaint(**b, m);
    return {};
}

void EmfPlusPlayer::Fill(const std::string& d, const std::string& fill, bool evenOdd) {
    // An empty path or paint is skipped; without a fill attribute SVG would paint the shape black.
    if (d.empty() || fill.empty()) return;
    gdi_.canvas_.Draw(state_.clip, "<path d=\"" + d + "\"" + fill + (evenOdd ? " fill-rule=\"evenodd\"" : "") + "/>");
}

std::string EmfPlusPlayer::StrokeFor(std::uint32_t penIndex, const Matrix& m, std::string&) {
    if (penIndex >= objects_.size()) return {};
    const auto* slot = std::get_if<std::shared_ptr<plus::Pen>>(&objects_[penIndex]);
    if (!slot) return {};
    const plus::Pen& pen = **slot;
    // The path is already in device coordinates, so the width must be scaled too: a pen of 2 under
    // a mean scale of 1.5 is drawn 3 wide. A mean is used because an SVG stroke has one width in
    // all directions. Zero or less gives one pixel.
    const double width = pen.width > 0 ? pen.width * m.MeanScale() : 1;
    std::string out = " fill=\"none\"";
    std::string paint = pen.brush.kind == plus::Brush::Kind::Solid ? PaintAttribute("stroke", pen.brush.color) : BrushPaint(pen.brush, m);
    // Relies on BrushPaint starting its text with a space and the word fill; a change there must
    // be matched here.
    if (pen.brush.kind != plus::Brush::Kind::Solid) paint.replace(1, 4, "stroke"); // " fill=" → " stroke="
    out += paint;
    out += " stroke-width=\"" + Number(width) + "\"";
    // SVG has one cap for both ends of a line, so the greater of the two values decides.
    const std::uint32_t cap = std::max(pen.startCap, pen.endCap);
    out += cap == 2 || cap == 0x12 ? " stroke-linecap=\"round\"" : cap == 1 || cap == 0x11 ? " stroke-linecap=\"square\"" : "";
    out += pen.join == 1 ? " stroke-linejoin=\"bevel\"" : pen.join == 2 ? " stroke-linejoin=\"round\"" : "";
    // SVG doesn't allow a miter limit below 1.
    if (pen.join == 0 || pen.join == 3) out += " stroke-miterlimit=\"" + Number(std::max(1.0, pen.miterLimit)) + "\"";
    if (!pen.dashes.empty()) {
        out += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < pen.dashes.size(); ++i) {
            if (i) out += ' ';
            // Dashes are stored in pen widths and SVG wants lengths: 3 and 1 with a width of 2
            // become 6 and 2. The lower limit keeps a zero or negative dash from reaching the
            // list.
            AppendNumber(out, std::max(pen.dashes[i], 0.01) * width);
        }
        out += '"';
    }
    return out;
}

void EmfPlusPlayer::Stroke(const std::string& d, std::uint32_t pen) {
    std::string defs;
    const std::string stroke = StrokeFor(pen, ToDevice(), defs);
    // A slot without a pen gives an empty stroke, and then nothing is drawn.
    if (d.empty() || stroke.empty()) return;
    gdi_.canvas_.Draw(state_.clip, "<path d=\"" + d + "\"" + stroke + "/>");
}

// The path must already be in device coordinates. The clip is a list whose items all apply
// together, so intersecting means adding one item.
void EmfPlusPlayer::SetClip(const std::string& d, bool evenOdd, std::uint32_t mode) {
    SvgCanvas& canvas = gdi_.canvas_;
    static const std::string Everything = "M-1000000 -1000000 H1000000 V1000000 H-1000000 Z ";
    switch (mode) {
    case 0: state_.clip = {canvas.NewClip(d, evenOdd)}; break;                  // replace
    case 1: state_.clip.push_back(canvas.NewClip(d, evenOdd)); break;           // intersect
    // With the even-odd rule a shape inside the huge square becomes a hole, so adding this item
    // removes the shape from what was visible.
    case 4: state_.clip.push_back(canvas.NewClip(Everything + d, true)); break; // exclude
    // An empty list clips nothing, so it can stay as it is. With a clip in force the union can't
    // be expressed by the list; it is counted as unconverted and the clip stays unchanged.
    case 2: if (!state_.clip.empty()) Unconverted(SetClipRect); break;          // union with everything is everything
    default: Unconverted(SetClipRect); break;
    }
}

void EmfPlusPlayer::Play(const Rec& r) {
    // Taken once, before the record can change the state, so the shapes and clips of this record
    // use the transform that was in force when it arrived.
    const Matrix m = ToDevice();
    std::vector<Point> pts;
    // Records store a corner and a size, while Box holds edges: 10, 20, 30, 40 becomes left 10,
    // top 20, right 40, bottom 60.
    const auto rectAt = [&](std::uint64_t at, bool compressed) {
        return compressed ? Box{double(r.S(at)), double(r.S(at + 2)), double(r.S(at)) + r.S(at + 4), double(r.S(at + 2)) + r.S(at + 6)}
                          : Box{r.F(at), r.F(at + 4), r.F(at) + r.F(at + 8), r.F(at + 4) + r.F(at + 12)};
    };
    const bool compressed = r.flags & Compressed;
    const std::uint64_t rectSize = compressed ? 8 : 16;
    // The low byte of the flags is a slot number in most drawing records: the pen of a draw
    // record, the path of a path record, the font of a text record. For a page transform it is the
    // unit.
    const std::uint32_t low = r.flags & 0xFF;
    switch (r.type) {
    case Header:
        drawing_ = true;
        // Resolutions outside 1 to 99999 are ignored and the earlier ones kept, so a zero in the
        // header never becomes a divisor in ToDevice.
        if (r.U(8) > 0 && r.U(8) < 100000) dpiX_ = r.U(8);
        if (r.U(12) > 0 && r.U(12) < 100000) dpiY_ = r.U(12);
        return;
    // These have no counterpart in the drawing made here. Listing them lets them pass without
    // being counted as unconverted by the default branch.
    case EndOfFile: case Comment: case GetDC: case SetRenderingOrigin: case SetAntiAliasMode: case SetTextRenderingHint:
    case SetTextContrast: case SetInterpolationMode: case SetPixelOffsetMode: case SetCompositingQuality: case SetTSGraphics:
    case SetTSClip: case SerializableObject:
        return;
    case SetCompositingMode: return;
    case ObjectRecord: StoreObject(r); return;
    case Clear: {
        // Paints over what has been drawn instead of removing it, because the earlier elements are
        // already on the canvas. The square is in device coordinates and obeys the current clip.
        gdi_.canvas_.Draw(state_.clip, "<path d=\"M-1000000 -1000000 H1000000 V1000000 H-1000000 Z\"" + PaintAttribute("fill", r.U(0)) + "/>");
        return;
    }
    case FillRects: case DrawRects: {
        const bool fill = r.type == FillRects;
        // A fill record begins with its brush slot or colour, which moves everything else back by
        // four bytes. A draw record has its pen in the flags and starts with the count. The other
        // shapes below follow the same pattern.
        const std::uint64_t countAt = fill ? 4 : 0;
        const std::uint32_t count = r.U(countAt);
        if (!r.Has(countAt + 4, std::uint64_t{count} * rectSize)) return Unconverted(r.type);
        PathData d(m);
        // All rectangles go into one path, so the record becomes a single element with one paint.
        for (std::uint32_t i = 0; i < count; ++i) AppendRectangle(d, rectAt(countAt + 4 + rectSize * i, compressed));
        if (fill) Fill(d.str(), FillFor(r, r.U(0), r.flags & ColorFlag, m), false);
        else Stroke(d.str(), low);
        return;
    }
    case FillPolygon: case DrawLines: case DrawBeziers: {
        const bool fill = r.type == FillPolygon;
        const std::uint64_t countAt = fill ? 4 : 0;
        if (!ReadPoints(r, countAt + 4, r.U(countAt), true, pts) || pts.empty()) return Unconverted(r.type);
        PathData d(m);
        d.Move(pts[0]);
        // Curves share their end points, so n segments take 3n + 1 points: 7 points give two
        // curves. Points left over at the end are ignored.
        if (r.type == DrawBeziers)
            for (std::size_t i = 1; i + 2 < pts.size(); i += 3) d.Cubic(pts[i], pts[i + 1], pts[i + 2]);
        else
            for (std::size_t i = 1; i < pts.size(); ++i) d.Line(pts[i]);
        // A filled polygon is always closed; lines only when the flag asks for it.
        if (fill || (r.type == DrawLines && (r.flags & 0x2000))) d.Close();
        // In this record the same bit chooses the fill rule: set means nonzero, clear means
        // even-odd.
        if (fill) Fill(d.str(), FillFor(r, r.U(0), r.flags & ColorFlag, m), !(r.flags & 0x2000));
        else Stroke(d.str(), low);
        return;
    }
    case FillEllipse: case DrawEllipse: {
        const bool fill = r.type == FillEllipse;
        const std::uint64_t at = fill ? 4 : 0;
        if (!r.Has(at, rectSize)) return Unconverted(r.type);
        PathData d(m);
        AppendEllipse(d, rectAt(at, compressed));
        if (fill) Fill(d.str(), FillFor(r, r.U(0), r.flags & ColorFlag, m), false);
        else Stroke(d.str(), low);
        return;
    }
    case FillPie: case DrawPie: case DrawArc: {
        const bool fill = r.type == FillPie;
        const std::uint64_t at = fill ? 4 : 0;
        // The start and sweep angles come before the rectangle, hence the 8 bytes more.
        if (!r.Has(at + 8, rectSize)) return Unconverted(r.type);
        // More than a full turn adds nothing to the shape, so the sweep is held to one turn either
        // way, and its sign still gives the direction.
        const double start = r.F(at), sweep = std::clamp<double>(r.F(at + 4), -360, 360);
        const Box box = rectAt(at + 8, compressed);
        const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        // GDI+ angles run clockwise on screen and are true angles at the centre: the arc ends
        // where the ray at that angle meets the ellipse, not at that angle of its circle.
        const auto on = [&](double deg) {
            const double t = deg * std::numbers::pi / 180;
            return Point{cx + std::cos(t), cy + std::sin(t)};
        };
        PathData d(m);
        const ArcKind kind = r.type == DrawArc ? ArcKind::Open : ArcKind::Pie;
        // On a full turn the arc's start and end fall together and no longer describe it, so an
        // open arc is drawn as the whole ellipse.
        if (std::fabs(sweep) >= 360 && kind == ArcKind::Open) AppendEllipse(d, box);
        else AppendArc(d, box, on(start), on(start + sweep), sweep > 0, kind, false);
        if (fill) Fill(d.str(), FillFor(r, r.U(0), r.flags & ColorFlag, m), false);
        else Stroke(d.str(), low);
        return;
    }
    case FillPathRecord: case DrawPathRecord: case FillRegion: {
        // Regions are stored as paths, so all three records can share this code. A slot without a
        // path draws nothing and isn't counted.
        const auto* path = low < objects_.size() ? std::get_if<std::shared_ptr<plus::Path>>(&objects_[low]) : nullptr;
        if (!path) return;
        const std::string d = PathText(**path, m);
        // The flags already name the path, so the pen's slot is taken from the data instead.
        if (r.type == DrawPathRecord) Stroke(d, r.U(0));
        else Fill(d, FillFor(r, r.U(0), r.flags & ColorFlag, m), true);
        return;
    }
    case FillClosedCurve: case DrawClosedCurve: case DrawCurve: {
        const bool fill = r.type == FillClosedCurve;
        const std::uint64_t at = fill ? 4 : 0;
        const double tension = r.F(at);
        std::uint32_t offset = 0, segments = 0;
        std::uint64_t countAt = at + 4;
        // Only the open curve has a start offset and a segment count, which sit between the
        // tension and the number of points.
        if (r.type == DrawCurve) offset = r.U(at + 4), segments = r.U(at + 8), countAt = at + 12;
        if (!ReadPoints(r, countAt + 4, r.U(countAt), true, pts) || pts.size() < 2) return Unconverted(r.type);
        PathData d(m);
        // The offset is held to the last point, so the first lookup stays inside the list. A
        // segment count of zero means all that remain.
        AppendCurve(d, pts, tension, r.type != DrawCurve, std::min<std::size_t>(offset, pts.size() - 1), segments ? segments : pts.size());
        if (fill) Fill(d.str(), FillFor(r, r.U(0), r.flags & ColorFlag, m), !(r.flags & 0x2000));
        else Stroke(d.str(), low);
        return;
    }
    case DrawImageRecord: DrawImage(r, false); return;
    case DrawImagePoints: DrawImage(r, true); return;
    case DrawStringRecord: DrawString(r); return;
    case DrawDriverStringRecord: DrawDriverString(r); return;
    case Save: case BeginContainerNoParams:
        // The state is filed under the number that the record gives, and saving the same number
        // again overwrites it. At 4096 entries further saves are ignored, which bounds the memory.
        if (saved_.size() < 4096) saved_[r.U(0)] = state_;
        return;
    case BeginContainer: {
        // The container's number follows the two rectangles. The state is saved even when the
        // source is empty and the transform below is left out, so the matching end record still
        // finds it.
        if (saved_.size() < 4096) saved_[r.U(32)] = state_;
        const Box dest = rectAt(0, false), src = rectAt(16, false);
        const double sw = src.right - src.left, sh = src.bottom - src.top;
        if (sw != 0 && sh != 0) {
            const double unit = UnitScale(r.flags & 0xFF, dpiX_);
            // Moves the source corner to the origin, scales and moves to the destination. A source
            // of 100 by 100 at 0, 0 and a destination of 50 by 50 at 10, 10 send the point 100,
            // 100 to 60, 60 when the unit is 1. The result goes before the old world transform, so
            // the container nests inside it.
            const Matrix fit = Matrix::Translate(-src.left, -src.top)
                                   .Then(Matrix::Scale((dest.right - dest.left) / sw * unit, (dest.bottom - dest.top) / sh * unit))
                                   .Then(Matrix::Translate(dest.left, dest.top));
            state_.world = fit.Then(state_.world);
        }
        return;
    }
    case Restore: case EndContainer:
        if (const auto found = saved_.find(r.U(0)); found != saved_.end()) {
            // The state is copied before the entry is erased, as erasing would destroy it. Entries
            // after it in the table go too, so saves filed behind this one can't be restored
            // later. An unknown number changes nothing.
            state_ = found->second;
            saved_.erase(found, saved_.end());
        }
        return;
    case SetWorldTransform: state_.world = {r.F(0), r.F(4), r.F(8), r.F(12), r.F(16), r.F(20)}; return;
    case ResetWorldTransform: state_.world = {}; return;
    case MultiplyWorldTransform: case TranslateWorldTransform: case ScaleWorldTransform: case RotateWorldTransform: {
        Matrix t;
        if (r.type == MultiplyWorldTransform) t = {r.F(0), r.F(4), r.F(8), r.F(12), r.F(16), r.F(20)};
        else if (r.type == TranslateWorldTransform) t = Matrix::Translate(r.F(0), r.F(4));
        else if (r.type == ScaleWorldTransform) t = Matrix::Scale(r.F(0), r.F(4));
        else {
            const double a = r.F(0) * std::numbers::pi / 180;
            // The rows are the images of the axes: 90 degrees sends 1, 0 to 0, 1, which is
            // clockwise with y pointing down.
            t = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
        }
        // Order matters: with a world scale of 2, a translation by 10 put before it moves the
        // drawing by 20, and one appended after it moves it by 10.
        const Matrix next = (r.flags & Append) ? state_.world.Then(t) : t.Then(state_.world);
        // A product that overflowed is dropped and the old transform stays, so no infinite number
        // reaches the output.
        if (next.Finite()) state_.world = next;
        return;
    }
    case SetPageTransform:
        state_.pageUnit = low;
        // A scale of zero or less counts as 1, since the page scale also serves as a divisor in
        // EmInWorld.
        state_.pageScale = r.F(0) > 0 ? r.F(0) : 1;
        return;
    case ResetClip: state_.clip.clear(); return;
    case SetClipRect: {
        // The clip is fixed in device coordinates at once, so later changes of the transform don't
        // move it.
        PathData d(m);
        AppendRectangle(d, rectAt(0, false));
        // Bits 8 to 11 carry the combine mode that SetClip switches on.
        SetClip(d.str(), false, (r.flags >> 8) & 0xF);
        return;
    }
    case SetClipPath: case SetClipRegion: {
        const auto* path = low < objects_.size() ? std::get_if<std::shared_ptr<plus::Path>>(&objects_[low]) : nullptr;
        if (!path) return;
        SetClip(PathText(**path, m), true, (r.flags >> 8) & 0xF);
        return;
    }
    case OffsetClip: {
        // An offset is a distance, so only the linear part of the transform applies to it and the
        // translation is left out.
        const Point d = m.ApplyVector({r.F(0), r.F(4)});
        // Each item gets a new definition with the offsets added up. The old ones must stay as
        // they are, because elements already drawn and saved states still refer to them.
        for (auto& item : state_.clip) item = gdi_.canvas_.NewClip(item->path, item->evenOdd, item->dx + d.x, item->dy + d.y);
        return;
    }
    case StrokeFillPath: Unconverted(r.type); return;
    default: Unconverted(r.type); return;
    }
}

// Converts the embedded file with the same converter that runs the outer one and stores the result
// as a reusable group. Null means that it couldn't be converted, and StoreObject counts that. The
// nesting level grows by one each time, so files inside files end at the limit.
std::shared_ptr<plus::Image> EmfPlusPlayer::NestedMetafile(ByteSpan image) {
    // EmfPlusMetafile: its type (1 WMF, 2 placeable WMF, 3 EMF, 4 EMF+ only, 5 dual), the size, the file.
    const LeBytes in(image);
    const std::uint32_t type = in.U32(8).value_or(0), size = in.U32(12).value_or(0);
    const ConvertOptions& outer = gdi_.options_;
    if (type < 1 || type > 5 || !in.Has(16, size) || outer.nesting >= MaxNesting) return nullptr;
    ByteSpan file = image.subspan(16, size);
    // A placeable WMF's source rectangles count the units of its box; an EMF's, the pixels of
    // its frame, which are the nested SVG's own.
    std::optional<MetafileRect> box;
    std::vector<std::uint8_t> converted;
    // Some writers store the EMF that they made of a WMF under the WMF's type: the bytes decide.
    if (!IsEmf(file)) {
        // Other WMF data can be taken only with a placeable header, which supplies the box, and
        // with a converter given in the options.
        if (type != 2 || !IsPlaceableWmf(file) || !outer.wmfToEmf) return nullptr;
        box = ReadPlaceableHeader(file).box;
        // An empty or reversed box would give a zero or mirrored scale below, so it is refused.
        if (box->right <= box->left || box->bottom <= box->top) return nullptr;
        converted = outer.wmfToEmf(file);
        // The span refers to the converted buffer, which therefore has to outlive the conversion
        // below.
        file = converted;
    }
    ConvertOptions options;
    // A prefix drawn from the outer canvas keeps the ids inside the nested drawing apart from the
    // outer ones. It also serves as the id of the group.
    options.idPrefix = gdi_.canvas_.NewId("nested");
    options.fonts = &gdi_.fonts_;
    options.nesting = outer.nesting + 1;
    options.wmfToEmf = outer.wmfToEmf;
    ConvertResult nested = ConvertEmfToSvg(file, options);
    if (nested.records == 0) return nullptr;
    // The nested tallies are added to the outer result, so the final counts cover the embedded
    // files too.
    for (const auto& [kind, count] : nested.unconverted) gdi_.result_.unconverted[kind] += count;
    for (const auto& [kind, count] : nested.approximated) gdi_.result_.approximated[kind] += count;
    // Anything before the root element is cut off, because it may not stand in the middle of
    // another document.
    const std::size_t root = nested.svg.find("<svg");
    if (root == std::string::npos) return nullptr;
    auto result = std::make_shared<plus::Image>();
    result->nested = options.idPrefix;
    result->width = nested.width, result->height = nested.height;
    std::string place;
    if (box) {
        // The nested drawing is scaled to the units of the box, so that source rectangles can be
        // applied to it directly: a box 1000 wide over a drawing 500 wide gives a factor of 2. The
        // edges are widened to double before subtracting, so the difference can't overflow.
        const double w = double(box->right) - box->left, h = double(box->bottom) - box->top;
        place = " transform=\"" + MatrixText(Matrix{w / nested.width, 0, 0, h / nested.height, double(box->left), double(box->top)}) + "\"";
    }
    // Defined once, drawn by reference as often as the records ask.
    gdi_.canvas_.Define("<g id=\"" + result->nested + "\"" + place + ">" + nested.svg.substr(root) + "</g>\n");
    return result;
}

void EmfPlusPlayer::DrawImage(const Rec& r, bool points) {
    const std::uint32_t id = r.flags & 0xFF;
    const auto* slot = id < objects_.size() ? std::get_if<std::shared_ptr<plus::Image>>(&objects_[id]) : nullptr;
    if (!slot) return Unconverted(r.type);
    const plus::Image& image = **slot;
    const double sx = r.F(8), sy = r.F(12), sw = r.F(16), sh = r.F(20);
    // The mapping below divides by the source size, so an empty source has to leave here. A source
    // 100 wide drawn 50 wide gets the factor 0.5.
    if (sw == 0 || sh == 0) return;
    Point p0, p1, p2; // upper left, upper right, lower left of the destination
    if (points) {
        std::vector<Point> pts;
        // Three corners are enough, since the fourth follows from the parallelogram; the image can
        // thus be turned, mirrored or sheared.
        if (r.U(24) != 3 || !ReadPoints(r, 28, 3, true, pts)) return Unconverted(r.type);
        p0 = pts[0], p1 = pts[1], p2 = pts[2];
    } else {
        const bool c = r.flags & Compressed;
        // Compressed fields are two bytes apart, plain ones four; both start at 24.
        const double x = c ? r.S(24) : r.F(24), y = c ? r.S(26) : r.F(28), w = c ? r.S(28) : r.F(32), h = c ? r.S(30) : r.F(36);
        p0 = {x, y}, p1 = {x + w, y}, p2 = {x, y + h};
    }
    // Source pixels to destination: the parallelogram spanned by p0, p1, p2.
    const Matrix place = Matrix::Translate(-sx, -sy)
                             .Then(Matrix{(p1.x - p0.x) / sw, (p1.y - p0.y) / sw, (p2.x - p0.x) / sh, (p2.y - p0.y) / sh, p0.x, p0.y})
                             .Then(ToDevice());
    const std::string clipId = gdi_.canvas_.NewId("src");
    // The rectangle is in source coordinates because it applies inside the transformed group. It
    // hides the rest of the image, which is always placed whole.
    gdi_.canvas_.Define("<clipPath id=\"" + clipId + "\" clipPathUnits=\"userSpaceOnUse\"><rect x=\"" + Number(sx) + "\" y=\"" + Number(sy) +
                        "\" width=\"" + Number(sw) + "\" height=\"" + Number(sh) + "\"/></clipPath>\n");
    const std::string drawn = image.nested.empty()
                                  ? "<image x=\"0\" y=\"0\" width=\"" + std::to_string(image.width) + "\" height=\"" +
                                        std::to_string(image.height) + "\" preserveAspectRatio=\"none\" clip-path=\"url(#" + clipId +
                                        ")\" xlink:href=\"" + image.uri + "\"/>"
                                  : "<use clip-path=\"url(#" + clipId + ")\" xlink:href=\"#" + image.nested + "\"/>";
    // The current clip goes to the canvas apart from the source clip, as it is in device
    // coordinates and must not be moved by the group's transform.
    gdi_.canvas_.Draw(state_.clip, "<g transform=\"" + MatrixText(place) + "\">" + drawn + "</g>");
}

void EmfPlusPlayer::DrawString(const Rec& r) {
    const std::uint32_t fontId = r.flags & 0xFF, length = r.U(8), formatId = r.U(4);
    const auto* font = fontId < objects_.size() ? std::get_if<std::shared_ptr<plus::Font>>(&objects_[fontId]) : nullptr;
    if (!font || !r.Has(28, std::uint64_t{length} * 2)) return Unconverted(r.type);
    std::u16string units;
    for (std::uint32_t i = 0; i < length; ++i) units += static_cast<char16_t>(r.U16at(28 + 2 * std::uint64_t{i}));
    std::uint32_t align = 0, lineAlign = 0;
    // A number that names no format leaves both alignments at near, so a string without a format
    // still gets drawn.
    if (formatId < objects_.size())
        if (const auto* f = std::get_if<std::shared_ptr<plus::StringFormat>>(&objects_[formatId]))
            align = (*f)->align, lineAlign = (*f)->lineAlign;
    const Box layout{r.F(12), r.F(16), r.F(12) + r.F(20), r.F(16) + r.F(24)};
    const plus::Font& ft = **font;
    const double em = EmInWorld(ft);
    FontRequest request;
    request.face = ft.family;
    request.weight = ft.style & 1 ? 700 : 400;
    request.italic = ft.style & 2;
    const FontMetricsResult metrics = gdi_.fonts_.Measure(request);
    const double lineHeight = em * (metrics.ascent + metrics.descent);
    // Lines split at line feeds; no wrapping is attempted.
    std::vector<std::string> lines;
    std::u16string line;
    for (const char16_t c : units) {
        if (c == u'\n') lines.push_back(Utf16ToUtf8(line)), line.clear();
        else if (c != u'\r') line += c;
    }
    // The text after the last line feed is added here, so there is always at least one line, and a
    // closing line feed leaves an empty one that counts for the height.
    lines.push_back(Utf16ToUtf8(line));
    const double blockHeight = lineHeight * static_cast<double>(lines.size());
    const double layoutH = layout.bottom - layout.top, layoutW = layout.right - layout.left;
    double top = layout.top;
    // In a layout 100 high, two lines of 11 start 39 below the top. Without a height there is
    // nothing to align to, and the text starts at the top edge.
    if (layoutH > 0 && lineAlign == 1) top += (layoutH - blockHeight) / 2;
    if (layoutH > 0 && lineAlign == 2) top += layoutH - blockHeight;
    double x = layout.left;
    const char* anchor = "start";
    // The anchor lets the viewer centre or right-align each line by its real width, which isn't
    // known here.
    if (layoutW > 0 && align == 1) x += layoutW / 2, anchor = "middle";
    if (layoutW > 0 && align == 2) x = layout.right, anchor = "end";
    // GDI+ leaves a margin of one sixth of the em at the start of a layout rectangle.
    if (align == 0) x += em / 6;
    // The margin at the far side mirrors the one at the start; centred text needs none.
    if (align == 2) x -= em / 6;
    std::string fill = FillFor(r, r.U(0), r.flags & ColorFlag, ToDevice());
    if (fill.empty()) return;
    std::string e = "<text xml:space=\"preserve\" transform=\"" + MatrixText(ToDevice()) + "\"" + FontAttributes(ft, em) +
                    " text-anchor=\"" + anchor + "\"";
    e += fill + '>';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // SVG places text by its baseline, so the ascent is added to the top of each line.
        // Continuing the example, the baselines lie at 48 and 59 below the layout's top.
        e += "<tspan x=\"" + Number(x) + "\" y=\"" + Number(top + metrics.ascent * em + lineHeight * static_cast<double>(i)) + "\">";
        AppendEscapedUtf8(e, lines[i]);
        e += "</tspan>";
    }
    e += "</text>";
    gdi_.canvas_.Draw(state_.clip, e);
}

void EmfPlusPlayer::DrawDriverString(const Rec& r) {
    const std::uint32_t fontId = r.flags & 0xFF, options = r.U(4), matrixPresent = r.U(8), count = r.U(12);
    const auto* font = fontId < objects_.size() ? std::get_if<std::shared_ptr<plus::Font>>(&objects_[fontId]) : nullptr;
    // Each character takes ten bytes: two for its code and eight for its position, with all codes
    // before all positions. For 3 characters the codes start at 16, the positions at 22 and the
    // matrix at 46.
    if (!font || !(options & 1) || !r.Has(16, std::uint64_t{count} * 10)) return Unconverted(r.type); // glyph indices need the font
    std::vector<Point> pts;
    // The positions are always floats in this record, so the flags aren't consulted.
    if (!plus::ReadPointList(r.data, 16 + std::uint64_t{count} * 2, count, false, false, pts)) return Unconverted(r.type);
    Matrix m = ToDevice();
    if (matrixPresent) {
        const std::uint64_t at = 16 + std::uint64_t{count} * 10;
        // The record's own matrix applies to the text first and the way to the device after it.
        m = Matrix{r.F(at), r.F(at + 4), r.F(at + 8), r.F(at + 12), r.F(at + 16), r.F(at + 20)}.Then(m);
    }
    const plus::Font& ft = **font;
    std::string fill = FillFor(r, r.U(0), r.flags & ColorFlag, m);
    if (fill.empty()) return;
    // With realized advances only the first position counts; the font spaces the rest.
    const bool realized = options & 4;
    std::string e = "<text xml:space=\"preserve\" transform=\"" + MatrixText(m) + "\"" + FontAttributes(ft, EmInWorld(ft)) + fill + " x=\"";
    std::u16string units;
    for (std::uint32_t i = 0; i < count; ++i) units += static_cast<char16_t>(r.U16at(16 + 2 * std::uint64_t{i}));
    // The lists give one position for each character. Taking the smaller of count and 1 also keeps
    // an empty string from reading a first point that isn't there.
    for (std::uint32_t i = 0; i < (realized ? std::min<std::uint32_t>(count, 1) : count); ++i) {
        if (i) e += ' ';
        AppendNumber(e, pts[i].x);
    }
    e += "\" y=\"";
    for (std::uint32_t i = 0; i < (realized ? std::min<std::uint32_t>(count, 1) : count); ++i) {
        if (i) e += ' ';
        AppendNumber(e, pts[i].y);
    }
    e += "\">";
    // The text is escaped as it is appended, so characters that are markup in XML can't break the
    // element.
    AppendEscapedUtf8(e, Utf16ToUtf8(units));
    gdi_.canvas_.Draw(state_.clip, e + "</text>");
}

} // namespace wk::qzic::emfsvg
