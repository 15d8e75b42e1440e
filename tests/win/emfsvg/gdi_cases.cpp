// GDI drawings, one per theme, plus a chart, a letter and a diagram. Kept clear of what Wine's
// playback cannot show (wide dashed pens, ellipses under a rotating transform).
#include <cmath>
#include <string>

#include "tests/win/emfsvg/corpus.h"

namespace wk::qzic::test {

namespace {

// Creates GDI objects, selects them, and puts the DC back and deletes them at the end.
class Tools {
public:
    // SelectObject returns the object it replaces, so each initialiser both puts a stock default
    // in place and keeps the caller's object. A drawing therefore starts with a black pen, a white
    // brush and the system font, whatever the DC held before.
    explicit Tools(HDC dc) : dc_(dc), pen_(::SelectObject(dc, ::GetStockObject(BLACK_PEN))),
                             brush_(::SelectObject(dc, ::GetStockObject(WHITE_BRUSH))), font_(::SelectObject(dc, ::GetStockObject(SYSTEM_FONT))) {}
    // Only the pen, brush and font are put back. Mapping mode, clip, text alignment and other DC
    // state set by a drawing stay as it left them.
    ~Tools() {
        ::SelectObject(dc_, pen_);
        ::SelectObject(dc_, brush_);
        ::SelectObject(dc_, font_);
        // This has to follow the three SelectObject calls above, because GDI does not delete a pen
        // or brush that is still selected into a DC.
        for (HGDIOBJ o : made_) ::DeleteObject(o);
    }
    // A copy would hold the same handles, and its destructor would delete them a second time.
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;
    // Takes ownership of the handle, so the caller must not delete it. Earlier objects stay alive
    // until the end, and an object displaces only the selected one of its own kind: a new brush
    // leaves the pen alone.
    HGDIOBJ Use(HGDIOBJ o) {
        made_.push_back(o);
        ::SelectObject(dc_, o);
        return o;
    }
    void Pen(int style, int width, COLORREF c) { Use(::CreatePen(style, width, c)); }
    // The style carries cap and join flags as well as the line style, which CreatePen does not
    // accept. The width is in logical units, and the colour reaches ExtCreatePen through a solid
    // LOGBRUSH.
    void GeoPen(DWORD style, int width, COLORREF c) {
        const LOGBRUSH b{BS_SOLID, c, 0};
        Use(::ExtCreatePen(PS_GEOMETRIC | style, width, &b, 0, nullptr));
    }
    void Brush(COLORREF c) { Use(::CreateSolidBrush(c)); }
    void Hatch(int style, COLORREF c) { Use(::CreateHatchBrush(style, c)); }
    // Stock objects bypass Use, as they belong to the system and need no deletion.
    void NoPen() { ::SelectObject(dc_, ::GetStockObject(NULL_PEN)); }
    void NoBrush() { ::SelectObject(dc_, ::GetStockObject(NULL_BRUSH)); }
    // A negative height asks for that character height; a positive one is the height of the whole
    // cell, internal leading included, so its letters come out smaller. Escapement is in tenths of
    // a degree counterclockwise. It is passed twice so that the glyphs turn together with the
    // baseline.
    void Font(const wchar_t* face, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false, int escapement = 0) {
        Use(::CreateFontW(height, 0, escapement, escapement, weight, italic, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face));
    }
    // Colour, alignment and background come from the DC, so they must be set before the call. The
    // count leaves out the terminator, and an empty string is passed with length 0.
    void Text(int x, int y, const std::wstring& s) { ::ExtTextOutW(dc_, x, y, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()), nullptr); }

private:
    // Borrowed: the class never releases the DC, which must outlive it.
    HDC dc_;
    // The caller's objects, selected again by the destructor.
    HGDIOBJ pen_, brush_, font_;
    // Handles made through Use, all deleted by the destructor.
    std::vector<HGDIOBJ> made_;
};

// A 16 × 16 test picture: quadrants of four colours with a diagonal, as 24-bit rows bottom-up.
std::vector<std::uint8_t> Picture24(int w, int h) {
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    // Widths 8 and 16 give 24 and 48 and need no padding.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>((w * 3 + 3) & ~3) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bits[static_cast<std::size_t>(y) * ((w * 3 + 3) & ~3) + x * 3];
            // Row 0 is the lowest one, so at height 16 the rows 8 to 15 form the top half.
            const bool left = x < w / 2, top = y >= h / 2; // rows bottom-up
            COLORREF c = left ? (top ? RGB(220, 40, 40) : RGB(40, 160, 60)) : (top ? RGB(40, 80, 220) : RGB(240, 200, 40));
            // With rows counted from the bottom, x == y runs from the lower left corner to the
            // upper right.
            if (x == y) c = RGB(0, 0, 0);
            // A 24-bit DIB stores its bytes as blue, green, red, the reverse of the order in the
            // RGB macro's arguments.
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    return bits;
}

// The positive height declares the rows bottom-up, which matches Picture24. There is no room here
// for a palette beyond one entry, so depths of 8 bits and below need a larger struct, as in
// BitmapDibits.
BITMAPINFO Info(int w, int h, int bits) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bits), BI_RGB};
    return info;
}

// The origin stays at the top left while y grows upwards, so everything visible has a negative y.
// The first rectangle spans 5 to 40 mm across and 5 to 30 mm down.
void MapLoMetric(HDC dc) {
    Tools t(dc);
    ::SetMapMode(dc, MM_LOMETRIC); // 0.1 mm, y up
    t.Brush(RGB(200, 60, 60));
    ::Rectangle(dc, 50, -50, 400, -300);
    t.Brush(RGB(60, 60, 200));
    ::Ellipse(dc, 450, -100, 750, -500);
    // The width is logical too: 8 units are 0.8 mm.
    t.Pen(PS_SOLID, 8, RGB(0, 120, 0));
    ::MoveToEx(dc, 50, -550, nullptr);
    ::LineTo(dc, 780, -350);
}

// The mapping mode has to come first, since extents are ignored in the fixed modes. Device x is (x
// + 100) * 300 / 1000 + 10 and device y is (y + 100) * 200 / 1000 + 20. The rectangle from 0, 0 to
// 400, 400 thus lands at 40, 40 to 160, 120.
void MapAnisotropic(HDC dc) {
    Tools t(dc);
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc, -100, -100, nullptr);
    ::SetWindowExtEx(dc, 1000, 1000, nullptr);
    ::SetViewportOrgEx(dc, 10, 20, nullptr);
    ::SetViewportExtEx(dc, 300, 200, nullptr);
    t.Brush(RGB(240, 160, 0));
    ::Rectangle(dc, 0, 0, 400, 400);
    t.Brush(RGB(0, 140, 200));
    ::Ellipse(dc, 450, 100, 850, 700);
    t.Brush(RGB(120, 0, 160));
    const POINT tri[] = {{100, 800}, {500, 500}, {850, 850}};
    ::Polygon(dc, tri, 3);
}

// The window extent must be set before the viewport extent, because GDI adjusts the viewport to
// keep both axes equal. The candidate scales are 3.2 and 2, so 2 is used, and the circle of radius
// 45 becomes 180 pixels across around 160, 100.
void MapIsotropic(HDC dc) {
    Tools t(dc);
    ::SetMapMode(dc, MM_ISOTROPIC);
    ::SetWindowExtEx(dc, 100, 100, nullptr);
    ::SetViewportExtEx(dc, 320, 200, nullptr); // the smaller scale wins: a circle stays round
    ::SetViewportOrgEx(dc, 160, 100, nullptr);
    t.Brush(RGB(30, 150, 90));
    ::Ellipse(dc, -45, -45, 45, 45);
    t.Brush(RGB(250, 250, 120));
    ::Rectangle(dc, -20, -20, 20, 20);
}

// SetWorldTransform works only in GM_ADVANCED, so the graphics mode is switched first. It is not
// switched back at the end; only the transform returns to identity.
void WorldTransform(HDC dc) {
    Tools t(dc);
    ::SetGraphicsMode(dc, GM_ADVANCED);
    // Radians, about 28.6 degrees. As y points down, the turn looks clockwise.
    const double a = 0.5;
    // Gives x' = x cos a - y sin a + 160 and y' = x sin a + y cos a + 40. The rectangle's corner
    // at 120, 0 ends up near 265, 98.
    XFORM x{FLOAT(std::cos(a)), FLOAT(std::sin(a)), FLOAT(-std::sin(a)), FLOAT(std::cos(a)), 160, 40};
    ::SetWorldTransform(dc, &x);
    t.Brush(RGB(220, 90, 30));
    ::Rectangle(dc, 0, 0, 120, 60);
    // Left multiplication applies the scale before the rotation already in place. The star's point
    // 60, 180 first becomes 90, 144 and is then turned and shifted to about 170, 210. Multiplying
    // from the right would stretch the turned picture instead.
    XFORM s{1.5f, 0, 0, 0.8f, 0, 0};
    ::ModifyWorldTransform(dc, &s, MWT_LEFTMULTIPLY);
    t.Brush(RGB(30, 90, 220));
    const POINT star[] = {{20, 100}, {60, 180}, {100, 100}, {10, 150}, {110, 150}};
    ::SetPolyFillMode(dc, WINDING);
    ::Polygon(dc, star, 5);
    ::ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    // The identity reset ignores its matrix argument, hence the null pointer. This last rectangle
    // lands at its plain coordinates.
    t.Brush(RGB(0, 0, 0));
    ::Rectangle(dc, 10, 200, 60, 230);
}

void SaveRestore(HDC dc) {
    Tools t(dc);
    t.Brush(RGB(200, 0, 0));
    // The value names this save level. Restoring to it later also discards the deeper level pushed
    // by the second SaveDC.
    const int saved = ::SaveDC(dc);
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, 10, 10, nullptr);
    ::SetViewportExtEx(dc, 20, 20, nullptr);
    ::IntersectClipRect(dc, 0, 0, 60, 60);
    // Selected inside the saved state, so restoring to that level brings back the red brush along
    // with the old mapping and clip. The clip of 60 units is 120 pixels here, which cuts the
    // rectangle that would run from 20 to 200.
    t.Brush(RGB(0, 160, 0));
    ::Rectangle(dc, 10, 10, 100, 100); // clipped, doubled
    ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::RestoreDC(dc, saved);
    ::Rectangle(dc, 180, 20, 300, 120); // green brush kept (objects are not restored? they are)
    // Selected before the next SaveDC, so blue survives RestoreDC(-1), which undoes only the
    // latest save. The shifted rectangle lands at y 120 to 220, the last one at its own
    // coordinates.
    t.Brush(RGB(0, 0, 200));
    ::SaveDC(dc);
    ::SetViewportOrgEx(dc, 0, 120, nullptr);
    ::Rectangle(dc, 20, 0, 140, 100);
    ::RestoreDC(dc, -1);
    ::Rectangle(dc, 180, 130, 300, 220);
}

// Some calls here start at the current position and some ignore it, so the MoveToEx calls and the
// order of drawing matter.
void LinesCurves(HDC dc) {
    Tools t(dc);
    t.Pen(PS_SOLID, 3, RGB(0, 0, 0));
    ::MoveToEx(dc, 10, 10, nullptr);
    ::LineTo(dc, 150, 40);
    ::LineTo(dc, 20, 80);
    const POINT poly[] = {{170, 10}, {220, 60}, {260, 15}, {310, 70}};
    t.Pen(PS_SOLID, 2, RGB(200, 0, 0));
    ::Polyline(dc, poly, 4);
    // PolyBezier needs 3n + 1 points. Seven make two curves that share the fourth point, 160, 120.
    const POINT bez[] = {{10, 120}, {60, 60}, {110, 180}, {160, 120}, {200, 80}, {240, 160}, {300, 110}};
    t.Pen(PS_SOLID, 2, RGB(0, 0, 200));
    ::PolyBezier(dc, bez, 7);
    t.Pen(PS_SOLID, 2, RGB(0, 140, 0));
    ::MoveToEx(dc, 10, 200, nullptr);
    // PolylineTo starts at 10, 200 and leaves the current position at 130, 190, where the
    // PolyBezierTo below begins. That call therefore takes only 3n points, with no start point of
    // its own.
    const POINT to[] = {{50, 170}, {90, 230}, {130, 190}};
    ::PolylineTo(dc, to, 3);
    const POINT bto[] = {{150, 150}, {180, 240}, {210, 190}};
    ::PolyBezierTo(dc, bto, 3);
    // Arc neither uses nor moves the current position. AngleArc does both: it first draws a line
    // from 230, 140 to the arc's start at 295, 140 (centre 270 plus radius 25), then sweeps 270
    // degrees counterclockwise.
    t.Pen(PS_SOLID, 2, RGB(160, 0, 160));
    ::Arc(dc, 220, 170, 310, 235, 310, 200, 220, 200);
    ::MoveToEx(dc, 230, 140, nullptr);
    ::AngleArc(dc, 270, 140, 25, 0, 270);
    const POINT draw[] = {{100, 90}, {140, 100}, {130, 140}, {160, 150}, {120, 160}};
    // Runs parallel to the points above. Bezier entries must come in threes, and the close flag on
    // the last one adds a line back to the PT_MOVETO point at 100, 90.
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
    t.Pen(PS_SOLID, 1, RGB(0, 0, 0));
    ::PolyDraw(dc, draw, types, 5);
}

void Shapes(HDC dc) {
    Tools t(dc);
    t.Pen(PS_SOLID, 2, RGB(0, 0, 0));
    t.Brush(RGB(250, 180, 60));
    ::Rectangle(dc, 10, 10, 90, 70);
    ::RoundRect(dc, 110, 10, 200, 70, 30, 20);
    // Chord and Pie also use this brush. Their last four numbers are not points on the curve but
    // the ends of two rays from the centre, and the arc runs counterclockwise between them.
    t.Brush(RGB(100, 200, 250));
    ::Ellipse(dc, 220, 10, 310, 70);
    ::Chord(dc, 10, 90, 100, 160, 100, 120, 10, 100);
    ::Pie(dc, 110, 90, 200, 180, 200, 130, 150, 90);
    const POINT tri[] = {{230, 170}, {270, 90}, {310, 170}};
    ::Polygon(dc, tri, 3);
    // Two rings of four points, split by counts. Both run in the same direction, so only ALTERNATE
    // leaves the inner rectangle (40 to 70 by 195 to 215) empty; WINDING would fill it.
    const POINT pp[] = {{20, 180}, {90, 180}, {90, 230}, {20, 230}, {40, 195}, {70, 195}, {70, 215}, {40, 215}};
    const INT counts[] = {4, 4};
    t.Brush(RGB(120, 200, 80));
    ::SetPolyFillMode(dc, ALTERNATE);
    ::PolyPolygon(dc, pp, counts, 2);
    // The second array splits these into two separate lines of two points each, with no stroke
    // joining them.
    const POINT pl[] = {{120, 200}, {200, 200}, {120, 230}, {200, 230}};
    const DWORD plc[] = {2, 2};
    ::PolyPolyline(dc, pl, plc, 2);
}

void Points32(HDC dc) {
    // Coordinates beyond 16 bits make GDI write the 32-bit record forms.
    Tools t(dc);
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, 320000, 240000, nullptr);
    ::SetViewportExtEx(dc, 320, 240, nullptr);
    // One device pixel is 1000 logical units, so this pen is 3 pixels wide.
    t.Pen(PS_SOLID, 3000, RGB(0, 0, 0));
    t.Brush(RGB(255, 120, 0));
    // On the page these are 20, 20, then 150, 40, then 100, 200. Values have to stay above 32767
    // somewhere in a list for it not to fit 16-bit points.
    const POINT poly[] = {{20000, 20000}, {150000, 40000}, {100000, 200000}};
    ::Polygon(dc, poly, 3);
    const POINT line[] = {{170000, 20000}, {300000, 100000}, {180000, 220000}};
    ::Polyline(dc, line, 3);
    const POINT bez[] = {{20000, 220000}, {60000, 100000}, {120000, 300000}, {160000, 220000}};
    ::PolyBezier(dc, bez, 4);
}

void PathsFillModes(HDC dc) {
    Tools t(dc);
    // The points are joined in an order that makes the edges cross. ALTERNATE leaves the middle of
    // the star empty, while WINDING fills it in the second drawing.
    const POINT star[] = {{80, 10}, {130, 150}, {10, 60}, {150, 60}, {30, 150}};
    // A path records geometry only. The pen, brush and fill mode that count are those in force
    // when StrokeAndFillPath, FillPath or StrokePath runs, and each of these calls uses the path
    // up. FillPath draws no outline.
    t.Pen(PS_SOLID, 2, RGB(0, 0, 0));
    t.Brush(RGB(230, 60, 60));
    ::SetPolyFillMode(dc, ALTERNATE);
    ::BeginPath(dc);
    ::Polygon(dc, star, 5);
    ::EndPath(dc);
    ::StrokeAndFillPath(dc);
    ::SetPolyFillMode(dc, WINDING);
    ::SetViewportOrgEx(dc, 160, 0, nullptr);
    ::BeginPath(dc);
    ::MoveToEx(dc, star[0].x, star[0].y, nullptr);
    ::PolylineTo(dc, star + 1, 4);
    ::CloseFigure(dc);
    ::EndPath(dc);
    ::FillPath(dc);
    ::SetViewportOrgEx(dc, 0, 0, nullptr);
    ::BeginPath(dc);
    ::MoveToEx(dc, 20, 180, nullptr);
    ::LineTo(dc, 120, 230);
    ::ArcTo(dc, 120, 170, 220, 230, 220, 200, 120, 200);
    ::LineTo(dc, 300, 180);
    ::EndPath(dc);
    // Chosen after EndPath and still in time, since the stroke takes the pen selected at that
    // moment.
    t.Pen(PS_SOLID, 4, RGB(0, 0, 200));
    ::StrokePath(dc);
}

void PensCosmetic(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    // Paired by index with the colours below.
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(150, 0, 150)};
    for (int i = 0; i < 5; ++i) {
        // The width must stay 1: CreatePen turns a dashed style into a solid line when the pen is
        // wider. The transparent background mode keeps the gaps from being painted in the
        // background colour.
        t.Pen(styles[i], 1, colours[i]);
        ::MoveToEx(dc, 10, 20 + 20 * i, nullptr);
        ::LineTo(dc, 310, 20 + 20 * i);
    }
    t.Pen(PS_SOLID, 1, RGB(0, 0, 0));
    // Without this the rectangle and ellipse would be filled; only their outlines are wanted by
    // this drawing's cosmetic pen.
    t.NoBrush();
    ::Rectangle(dc, 20, 130, 300, 220);
    ::Ellipse(dc, 40, 140, 280, 210);
}

void PensGeometric(HDC dc) {
    Tools t(dc);
    // The three lines share their end points, so the caps alone make their lengths differ: round
    // and square ones reach 7 units (half the width) past each end, flat ones stop there.
    const DWORD caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    for (int i = 0; i < 3; ++i) {
        t.GeoPen(PS_SOLID | caps[i], 14, RGB(40 + 80 * i, 60, 200 - 60 * i));
        ::MoveToEx(dc, 30, 30 + 35 * i, nullptr);
        ::LineTo(dc, 140, 30 + 35 * i);
    }
    const DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    for (int i = 0; i < 3; ++i) {
        t.GeoPen(PS_SOLID | PS_ENDCAP_FLAT | joins[i], 12, RGB(0, 120 + 40 * i, 60));
        // A narrow peak, 40 wide and 100 high. Its mitre length is about 5.1 times the pen width,
        // below the default limit of 10, so the third peak keeps its point instead of being
        // bevelled.
        const POINT v[] = {{180 + 45 * i, 120}, {200 + 45 * i, 20}, {220 + 45 * i, 120}};
        ::Polyline(dc, v, 3);
    }
    t.Pen(PS_SOLID, 6, RGB(0, 0, 0));
    t.Brush(RGB(255, 230, 120));
    ::Rectangle(dc, 30, 150, 290, 220);
}

void BrushesHatch(HDC dc) {
    Tools t(dc);
    t.NoPen();
    ::SetBkColor(dc, RGB(255, 255, 180));
    // The counter serves as hatch style, since the six HS_ constants are 0 to 5, and as cell
    // number in a 3 by 2 grid. Cell 4 spans 115, 120 to 210, 220. Even cells show the pale
    // background between the lines; odd ones let the page through.
    for (int i = 0; i < 6; ++i) {
        ::SetBkMode(dc, i % 2 ? TRANSPARENT : OPAQUE);
        t.Hatch(i, RGB(0, 0, 160));
        ::Rectangle(dc, 10 + (i % 3) * 105, 10 + (i / 3) * 110, 105 + (i % 3) * 105, 110 + (i / 3) * 110);
    }
}

void BrushesPattern(HDC dc) {
    Tools t(dc);
    const std::vector<std::uint8_t> bits = Picture24(8, 8);
    // A packed DIB must have its pixels straight after the header. At 24 bits there is no colour
    // table in between, and 8 pixels take exactly 24 bytes, so the array needs no row padding.
    struct {
        BITMAPINFOHEADER h;
        std::uint8_t bits[8 * 8 * 3];
    } packed{{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB}, {}};
    std::copy(bits.begin(), bits.end(), packed.bits);
    t.Use(::CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS));
    t.NoPen();
    ::Rectangle(dc, 16, 16, 304, 224);
}

void TextFonts(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Font(L"Arial", -28);
    ::SetTextColor(dc, RGB(0, 0, 0));
    t.Text(10, 10, L"Arial 28 regular");
    t.Font(L"Times New Roman", -30, FW_BOLD);
    ::SetTextColor(dc, RGB(180, 0, 0));
    t.Text(10, 60, L"Times bold 30");
    t.Font(L"Courier New", -22, FW_NORMAL, true);
    ::SetTextColor(dc, RGB(0, 0, 170));
    t.Text(10, 110, L"Courier italic");
    // Positive here, while the three fonts above use negative heights.
    t.Font(L"Arial", 36, FW_NORMAL, false, true); // a cell height, underlined
    ::SetTextColor(dc, RGB(0, 120, 0));
    t.Text(10, 160, L"Cell 36 underline");
}

void TextAlign(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Font(L"Arial", -22);
    // The line marks x = 160, the reference point that the aligned strings below are placed
    // against.
    t.Pen(PS_SOLID, 1, RGB(200, 200, 200));
    ::MoveToEx(dc, 160, 0, nullptr);
    ::LineTo(dc, 160, 240);
    ::SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    t.Text(160, 40, L"centre baseline");
    ::SetTextAlign(dc, TA_RIGHT | TA_TOP);
    t.Text(160, 70, L"right top");
    ::SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    t.Text(160, 130, L"left bottom");
    ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_UPDATECP);
    ::MoveToEx(dc, 10, 160, nullptr);
    // With TA_UPDATECP the coordinates are ignored: text starts at the current position, 10, 160,
    // and moves it on by its width. The trailing space makes the gap before the next word.
    t.Text(0, 0, L"moves ");
    t.Text(0, 0, L"along");
}

void TextEscapement(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(120, 0, 120));
    t.Font(L"Arial", -24, FW_BOLD, false, false, 900);
    t.Text(30, 220, L"upwards");
    t.Font(L"Arial", -24, FW_NORMAL, false, false, 450);
    t.Text(90, 200, L"at 45 degrees");
    t.Font(L"Arial", -20, FW_NORMAL, false, false, -300);
    t.Text(120, 40, L"slightly down");
}

void TextAnsiOpaque(HDC dc) {
    Tools t(dc);
    t.Font(L"Arial", -22);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(255, 240, 120));
    // A hex escape swallows every hex digit that follows it, so the space before the 5 is needed
    // to end the last one. The length passed below drops the terminator.
    const char ansi[] = "Caf\xE9 na\xEFve \x80 5";
    ::ExtTextOutA(dc, 10, 10, 0, nullptr, ansi, static_cast<UINT>(sizeof ansi - 1), nullptr);
    ::SetBkColor(dc, RGB(180, 220, 255));
    // ETO_OPAQUE fills this whole box with the background colour, not just the area behind the
    // letters.
    RECT box{10, 60, 300, 110};
    ::ExtTextOutW(dc, 20, 70, ETO_OPAQUE, &box, L"opaque box", 10, nullptr);
    // The text starts at y 128, two units above the box, so its top edge is subject to the clip as
    // well as its right end.
    RECT clip{10, 130, 120, 160};
    ::SetBkMode(dc, TRANSPARENT);
    ::ExtTextOutW(dc, 10, 128, ETO_CLIPPED, &clip, L"clipped to a box", 16, nullptr);
    // One advance per character, replacing the font's own widths: the five letters start 30 units
    // apart.
    const INT dx[] = {30, 30, 30, 30, 30};
    ::ExtTextOutW(dc, 10, 180, 0, nullptr, L"wider", 5, dx);
}

void BitmapBlits(HDC dc) {
    // BITBLT and STRETCHBLT from a DIB section, SRCCOPY, and a PATCOPY fill.
    Tools t(dc);
    BITMAPINFO info = Info(16, 16, 24);
    // Receives a pointer to pixels owned by the DIB section. It is valid only until the bitmap is
    // deleted.
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const std::vector<std::uint8_t> pixels = Picture24(16, 16);
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint8_t*>(bits));
    HDC memory = ::CreateCompatibleDC(nullptr);
    // The old bitmap is kept so that dib can be deselected before it is deleted. The third blit
    // starts at source x 8 and so takes only the right half, blue above yellow.
    HGDIOBJ old = ::SelectObject(memory, dib);
    ::BitBlt(dc, 10, 10, 16, 16, memory, 0, 0, SRCCOPY);
    ::StretchBlt(dc, 40, 10, 128, 128, memory, 0, 0, 16, 16, SRCCOPY);
    ::StretchBlt(dc, 180, 10, 128, 64, memory, 8, 0, 8, 16, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(dib);
    // PATCOPY paints with this brush, while BLACKNESS ignores it.
    t.Brush(RGB(0, 130, 130));
    ::PatBlt(dc, 180, 100, 120, 40, PATCOPY);
    ::PatBlt(dc, 10, 160, 100, 60, BLACKNESS);
}

void BitmapDibits(HDC dc) {
    // STRETCHDIBITS (24-bit and 8-bit with a palette) and SETDIBITSTODEVICE.
    const std::vector<std::uint8_t> pixels = Picture24(16, 16);
    // Describes the 24-bit pixels for three of the calls below, which read them from memory
    // without a bitmap or a second DC.
    BITMAPINFO info = Info(16, 16, 24);
    ::StretchDIBits(dc, 10, 10, 140, 100, 0, 0, 16, 16, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    // Widens BITMAPINFO to hold four palette entries straight after the header. The header's
    // colour count of 4 matters: zero would mean 256 entries at 8 bits, reading past the struct.
    // RGBQUAD starts with blue, so the entries are red, green, blue and yellow.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[4];
    } indexed{{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 4, 0}, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 255, 255, 0}}};
    // Rows of 4 bytes need no padding. The first four indices are the bottom row.
    const std::uint8_t idx[16] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};
    ::StretchDIBits(dc, 170, 10, 140, 100, 0, 0, 4, 4, idx, reinterpret_cast<BITMAPINFO*>(&indexed), DIB_RGB_COLORS, SRCCOPY);
    ::SetDIBitsToDevice(dc, 20, 140, 16, 16, 0, 0, 0, 16, pixels.data(), &info, DIB_RGB_COLORS);
    ::StretchDIBits(dc, 60, 130, 240, 100, 0, 0, 8, 8, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY); // a corner only
}

void BitmapAlpha(HDC dc) {
    Tools t(dc);
    t.NoPen();
    // A black bar behind the blend, so the result can be seen over both black and white.
    t.Brush(RGB(0, 0, 0));
    ::Rectangle(dc, 0, 100, 320, 140);
    BITMAPINFO info = Info(32, 32, 32);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Alpha grows from 0 in the left column to 248 in the right one, so the picture fades
            // in across its width.
            const std::uint8_t a = static_cast<std::uint8_t>(x * 8);
            std::uint8_t* q = p + (y * 32 + x) * 4;
            // AC_SRC_ALPHA expects colours already multiplied by alpha. At x = 16, alpha is 128,
            // blue becomes 100 and red 20. The row stride is simply 32 * 4, as 32-bit rows need no
            // padding.
            q[0] = static_cast<std::uint8_t>(200 * a / 255), q[1] = 0, q[2] = static_cast<std::uint8_t>(40 * a / 255), q[3] = a; // premultiplied
        }
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(memory, dib);
    // The constant alpha of 255 adds no fading of its own, leaving the pixel values in charge.
    const BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, 20, 40, 280, 160, memory, 0, 0, 32, 32, perPixel);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(dib);
}

// No Tools object is needed, since gradient fills take their colours from the vertices and use
// neither pen nor brush.
void Gradients(HDC dc) {
    TRIVERTEX v[] = {{10, 10, 0xFF00, 0, 0, 0}, {150, 110, 0, 0, 0xFF00, 0}, {170, 10, 0xFF00, 0xFF00, 0, 0}, {310, 110, 0, 0x8000, 0, 0}};
    GRADIENT_RECT h{0, 1}, vv{2, 3};
    ::GdiGradientFill(dc, v, 2, &h, 1, GRADIENT_FILL_RECT_H);
    ::GdiGradientFill(dc, v + 2, 2, &vv, 1, GRADIENT_FILL_RECT_V);
    // Vertex channels are 16 bits wide with the familiar 8-bit value in the high byte, so 0xFF00
    // is full strength. The corners are red, green and blue.
    TRIVERTEX tri[] = {{20, 230, 0xFF00, 0, 0, 0}, {160, 120, 0, 0xFF00, 0, 0}, {300, 230, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE g{0, 1, 2};
    ::GdiGradientFill(dc, tri, 3, &g, 1, GRADIENT_FILL_TRIANGLE);
}

void ClipRects(HDC dc) {
    Tools t(dc);
    t.NoPen();
    ::IntersectClipRect(dc, 20, 20, 300, 220);
    ::ExcludeClipRect(dc, 120, 80, 200, 160);
    // The clip is now 20 to 300 by 20 to 220 with a hole at 120, 80 to 200, 160, which the
    // rectangle over the whole page makes visible.
    t.Brush(RGB(60, 120, 220));
    ::Rectangle(dc, 0, 0, 320, 240);
    ::OffsetClipRgn(dc, 10, 10);
    // OffsetClipRgn has moved the clip and its hole together. The hole now lies at 130, 90 to 210,
    // 170 and cuts the middle out of the ellipse.
    t.Brush(RGB(250, 200, 0));
    ::Ellipse(dc, 100, 60, 220, 180);
}

void ClipRegionPath(HDC dc) {
    Tools t(dc);
    t.NoPen();
    // CombineRgn only works with a destination that already exists, and it may be one of the
    // sources. ExtSelectClipRgn uses a copy, so both regions can be deleted afterwards.
    HRGN region = ::CreateRectRgn(10, 10, 150, 110);
    HRGN other = ::CreateRectRgn(60, 60, 200, 200);
    ::CombineRgn(region, region, other, RGN_OR);
    ::ExtSelectClipRgn(dc, region, RGN_COPY);
    t.Hatch(HS_DIAGCROSS, RGB(160, 0, 0));
    ::Rectangle(dc, 0, 0, 320, 240);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(region);
    ::DeleteObject(other);
    ::BeginPath(dc);
    ::Ellipse(dc, 200, 20, 310, 230);
    ::EndPath(dc);
    ::SelectClipPath(dc, RGN_COPY);
    // The ellipse path has become the clip, so the two rectangles show as its upper and lower
    // parts, meeting at y 130.
    t.Brush(RGB(0, 150, 80));
    ::Rectangle(dc, 180, 0, 320, 130);
    t.Brush(RGB(0, 80, 150));
    ::Rectangle(dc, 180, 130, 320, 240);
}

void Regions(HDC dc) {
    Tools t(dc);
    // XOR leaves the overlap, 80 to 140 by 60 to 120, unpainted.
    HRGN a = ::CreateRectRgn(20, 20, 140, 120);
    HRGN b = ::CreateRectRgn(80, 60, 200, 200);
    ::CombineRgn(a, a, b, RGN_XOR);
    // FillRgn and FrameRgn take their brush as an argument. These two are never selected through
    // Tools, so this function deletes them itself.
    HBRUSH red = ::CreateSolidBrush(RGB(220, 0, 0));
    ::FillRgn(dc, a, red);
    HBRUSH blue = ::CreateSolidBrush(RGB(0, 0, 220));
    HRGN c = ::CreateRectRgn(230, 30, 300, 200);
    ::FrameRgn(dc, c, blue, 4, 4);
    // PaintRgn has no brush argument and uses the selected one.
    t.Brush(RGB(0, 160, 0));
    HRGN d = ::CreateRectRgn(240, 60, 290, 170);
    ::PaintRgn(dc, d);
    // The casts give handles of different types one common type, which the initialiser list needs.
    for (HGDIOBJ o : {HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(c), HGDIOBJ(d), HGDIOBJ(red), HGDIOBJ(blue)}) ::DeleteObject(o);
}


// Each mode change reinterprets the numbers that follow. The rectangle's right edge, 2000 twips,
// is about 1.39 inches; the ellipse's, 3200 units, is 3.2 inches; the line's end, 320 units of
// 0.01 inch, is also 3.2 inches.
void MapTwipsEnglish(HDC dc) {
    Tools t(dc);
    ::SetMapMode(dc, MM_TWIPS); // 1/1440 inch, y up
    t.Brush(RGB(0, 110, 180));
    ::Rectangle(dc, 150, -150, 2000, -1500);
    ::SetMapMode(dc, MM_HIENGLISH); // 0.001 inch, y up
    t.Brush(RGB(240, 120, 0));
    ::Ellipse(dc, 1600, -200, 3200, -2300);
    ::SetMapMode(dc, MM_LOENGLISH);
    t.Pen(PS_SOLID, 3, RGB(0, 0, 0));
    ::MoveToEx(dc, 20, -230, nullptr);
    ::LineTo(dc, 320, -200);
}

// Works without Tools because nothing is created. It ends by selecting the black pen and white
// brush, so those, not the caller's objects, stay in the DC.
void StockObjects(HDC dc) {
    const int brushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH};
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    for (int i = 0; i < 6; ++i) {
        ::SelectObject(dc, ::GetStockObject(brushes[i]));
        ::Rectangle(dc, 10 + 50 * i, 20, 55 + 50 * i, 100);
    }
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::SelectObject(dc, ::GetStockObject(DKGRAY_BRUSH));
    ::Rectangle(dc, 10, 120, 310, 220);
    ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
    ::MoveToEx(dc, 20, 170, nullptr);
    ::LineTo(dc, 300, 170);
    ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
}

void PixelsRop2(HDC dc) {
    Tools t(dc);
    // Three rows of 40 single pixels, 7 apart across and 6 apart down, with green rising by 40 per
    // row.
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k) ::SetPixelV(dc, 20 + i * 7, 20 + k * 6, RGB(200, 40 * k, 0));
    // The mix mode decides whether this brush shows: R2_NOP draws nothing, R2_BLACK ignores the
    // colour, and R2_COPYPEN, the default, paints it green.
    t.Brush(RGB(0, 150, 0));
    ::SetROP2(dc, R2_NOP);
    ::Rectangle(dc, 20, 60, 150, 200); // draws nothing
    ::SetROP2(dc, R2_BLACK);
    ::Rectangle(dc, 170, 60, 300, 120);
    ::SetROP2(dc, R2_COPYPEN);
    ::Rectangle(dc, 170, 140, 300, 200);
}

void TextGlyphIndices(HDC dc) {
    // Text as shaping engines hand it to GDI: glyph indices of the selected font (ETO_GLYPH_INDEX).
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    // Each pair decays its literal to a pointer, so names of different lengths still share one
    // type in the list.
    for (const auto& [face, y] : {std::pair{L"Arial", 20}, std::pair{L"Times New Roman", 90}, std::pair{L"Courier New", 160}}) {
        // The font must be selected before GetGlyphIndicesW, since the indices are valid only for
        // that font.
        t.Font(face, -30);
        const std::wstring text = L"Glyph indices 42";
        // One index per UTF-16 unit. WORD and wchar_t are both 16 bits on Windows, which lets the
        // buffer pass as a string pointer below.
        std::vector<WORD> glyphs(text.size());
        ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), 0);
        ::ExtTextOutW(dc, 10, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs.data()), static_cast<UINT>(glyphs.size()), nullptr);
    }
}

void MixesRop2(HDC dc) {
    // The mixes that read what is below, on black and white where SVG's blends are exact: a
    // black bar, then white and black shapes across it and across the white page.
    Tools t(dc);
    // The mix mode applies to outlines too, so a pen would add its own mixed border. With a null
    // pen a rectangle comes out one pixel smaller, and the bar's right edge of 321 still covers
    // 320 columns.
    t.NoPen();
    t.Brush(RGB(0, 0, 0));
    ::Rectangle(dc, 0, 80, 321, 160);
    struct Mix { int rop; COLORREF brush; };
    // XOR with white, NOT, and NOTXOR with black all invert what is below. MASKPEN with black and
    // NOTCOPYPEN with white give black everywhere, and MERGEPEN with white gives white.
    const Mix mixes[] = {{R2_XORPEN, RGB(255, 255, 255)}, {R2_NOT, RGB(0, 0, 0)}, {R2_MASKPEN, RGB(0, 0, 0)},
                         {R2_MERGEPEN, RGB(255, 255, 255)}, {R2_NOTCOPYPEN, RGB(255, 255, 255)}, {R2_NOTXORPEN, RGB(0, 0, 0)}};
    int x = 10;
    for (const Mix& m : mixes) {
        t.Brush(m.brush);
        ::SetROP2(dc, m.rop);
        ::Rectangle(dc, x, 40, x + 40, 200);
        // Shapes are 40 wide with gaps of 10. Each spans y 40 to 200, so it crosses the bar at 80
        // to 160 and the white page on both sides.
        x += 50;
    }
    ::SetROP2(dc, R2_COPYPEN);
}

void LayoutRtl(HDC dc) {
    // A mirrored layout (SETLAYOUT LAYOUT_RTL): shapes and the reference points of text cross
    // to the other side; the glyphs stay the right way round.
    Tools t(dc);
    ::SetLayout(dc, LAYOUT_RTL);
    // Under the mirrored layout x is counted from the right edge, so this rectangle appears on the
    // right.
    t.Brush(RGB(200, 60, 40));
    ::Rectangle(dc, 10, 10, 110, 60);
    t.Brush(RGB(40, 120, 200));
    const POINT triangle[] = {{20, 200}, {140, 200}, {20, 100}};
    ::Polygon(dc, triangle, 3);
    t.Font(L"Arial", -24);
    ::SetBkMode(dc, TRANSPARENT);
    t.Text(150, 120, L"mirrored");
    ::SetLayout(dc, 0);
    // Drawn after the layout is reset, so this one is back on the left.
    t.Brush(RGB(40, 160, 60));
    ::Rectangle(dc, 10, 210, 60, 235);
}

void ClipRegionJoins(HDC dc) {
    // A clip widened by a region (RGN_OR), then one turned inside out over a region (RGN_XOR):
    // what lies outside the first clip but inside the region is drawn.
    Tools t(dc);
    t.NoPen();
    ::IntersectClipRect(dc, 10, 10, 150, 110);
    HRGN band = ::CreateRectRgn(100, 60, 310, 100);
    ::ExtSelectClipRgn(dc, band, RGN_OR);
    // The clip is now the first box together with the band, which sticks out to the right as far
    // as x 310.
    t.Brush(RGB(60, 120, 220));
    ::Rectangle(dc, 0, 0, 320, 120);
    ::SelectClipRgn(dc, nullptr);
    ::IntersectClipRect(dc, 10, 130, 200, 230);
    HRGN square = ::CreateRectRgn(150, 150, 300, 210);
    ::ExtSelectClipRgn(dc, square, RGN_XOR);
    // XOR keeps what lies in exactly one of the two shapes, so the overlap at 150 to 200 by 150 to
    // 210 stays white.
    t.Brush(RGB(230, 150, 30));
    ::Rectangle(dc, 0, 120, 320, 240);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(band);
    ::DeleteObject(square);
}

void Invoice(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.NoPen();
    t.Brush(RGB(230, 236, 245));
    ::Rectangle(dc, 10, 50, 310, 70);
    t.Pen(PS_SOLID, 1, RGB(120, 120, 120));
    // The first line is at y 50 and the others are pushed down by 20 more, giving 90, 110, 130,
    // 150 and 170.
    for (int i = 0; i <= 5; ++i) {
        ::MoveToEx(dc, 10, 50 + 20 * i + (i ? 20 : 0), nullptr);
        ::LineTo(dc, 310, 50 + 20 * i + (i ? 20 : 0));
    }
    for (int x : {10, 180, 230, 310}) {
        ::MoveToEx(dc, x, 50, nullptr);
        ::LineTo(dc, x, 150);
    }
    t.Font(L"Arial", -18, FW_BOLD);
    t.Text(10, 10, L"Invoice 2026-117");
    t.Font(L"Arial", -12, FW_BOLD);
    t.Text(16, 54, L"Item");
    t.Text(186, 54, L"Qty");
    ::SetTextAlign(dc, TA_RIGHT | TA_TOP);
    t.Text(304, 54, L"Amount");
    t.Font(L"Arial", -12);
    const wchar_t* items[][3] = {{L"Frames, oak", L"4", L"96.00"}, {L"Glass, clear", L"4", L"38.40"}, {L"Mounting", L"1", L"12.50"}};
    // Alignment switches within each row: names and quantities start at their x, while amounts end
    // at 304 so that their decimals line up. Rows start at y 74, 94 and 114.
    for (int i = 0; i < 3; ++i) {
        ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        t.Text(16, 94 + 20 * i - 20, items[i][0]);
        t.Text(186, 94 + 20 * i - 20, items[i][1]);
        ::SetTextAlign(dc, TA_RIGHT | TA_TOP);
        t.Text(304, 94 + 20 * i - 20, items[i][2]);
    }
    t.Font(L"Arial", -14, FW_BOLD);
    // Relies on the right alignment left by the loop's last pass. The sum matches the rows: 96.00
    // + 38.40 + 12.50.
    t.Text(304, 160, L"Total 146.90");
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    t.Font(L"Times New Roman", -12, FW_NORMAL, true);
    t.Text(10, 210, L"Payable within 30 days.");
}

void Map(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Pen(PS_SOLID, 1, RGB(60, 60, 60));
    // Both areas contain 150, 10, then 170, 120 and 120, 220, so their common border coincides
    // without a gap. Change these points in both lists.
    const POINT west[] = {{10, 20}, {150, 10}, {170, 120}, {120, 220}, {20, 200}};
    const POINT east[] = {{150, 10}, {310, 30}, {300, 210}, {120, 220}, {170, 120}};
    t.Brush(RGB(200, 225, 180));
    ::Polygon(dc, west, 5);
    t.Brush(RGB(240, 220, 170));
    ::Polygon(dc, east, 5);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(180, 210, 240));
    // The opaque mode set above fills between the hatch lines with pale blue. It is turned off
    // again afterwards so that the labels get no boxes.
    t.Hatch(HS_HORIZONTAL, RGB(70, 120, 200));
    ::Ellipse(dc, 190, 130, 270, 180); // a lake
    ::SetBkMode(dc, TRANSPARENT);
    t.Pen(PS_SOLID, 3, RGB(200, 40, 40));
    const POINT road[] = {{20, 110}, {90, 100}, {160, 150}, {240, 90}, {305, 100}};
    ::Polyline(dc, road, 5);
    t.Font(L"Arial", -13, FW_BOLD);
    t.Text(40, 150, L"Westmark");
    t.Text(200, 40, L"Eastvale");
    t.Font(L"Arial", -11, FW_NORMAL, true, false, 300);
    t.Text(230, 120, L"Mere");
}

// Documents.
void Chart(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Font(L"Arial", -14);
    t.Pen(PS_SOLID, 1, RGB(0, 0, 0));
    ::MoveToEx(dc, 40, 20, nullptr);
    ::LineTo(dc, 40, 200);
    ::LineTo(dc, 310, 200);
    t.Pen(PS_DOT, 1, RGB(160, 160, 160));
    for (int i = 1; i <= 4; ++i) {
        ::MoveToEx(dc, 41, 200 - 40 * i, nullptr);
        ::LineTo(dc, 310, 200 - 40 * i);
    }
    ::SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    // A step of 40 pixels stands for 25, and the baseline sits 5 below the grid line to centre the
    // digits on it.
    for (int i = 0; i <= 4; ++i) t.Text(35, 205 - 40 * i, std::to_wstring(i * 25));
    // Bar heights in pixels, not axis values: 120 reaches the label 75.
    const int values[] = {120, 60, 150, 90, 170, 40};
    const COLORREF colours[] = {RGB(70, 110, 200), RGB(230, 120, 40)};
    t.NoPen();
    ::SetTextAlign(dc, TA_CENTER | TA_TOP);
    for (int i = 0; i < 6; ++i) {
        t.Brush(colours[i % 2]);
        ::Rectangle(dc, 55 + 42 * i, 200 - values[i], 85 + 42 * i, 200);
        t.Text(70 + 42 * i, 205, std::wstring(1, L'A' + i));
    }
    t.Pen(PS_SOLID, 2, RGB(200, 30, 30));
    POINT trend[6];
    // Takes half the bar's height and lifts it by 30, so the first bar of 120 gives y 110. The x
    // is the bar's centre.
    for (int i = 0; i < 6; ++i) trend[i] = {70 + 42 * i, 200 - values[i] / 2 - 30};
    ::Polyline(dc, trend, 6);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    t.Font(L"Arial", -16, FW_BOLD);
    t.Text(60, 2, L"Sales by region");
}

void Letter(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Brush(RGB(20, 60, 130));
    t.NoPen();
    ::Rectangle(dc, 0, 0, 320, 36);
    t.Font(L"Times New Roman", -22, FW_BOLD);
    ::SetTextColor(dc, RGB(255, 255, 255));
    t.Text(12, 6, L"Quince & Daughters");
    ::SetTextColor(dc, RGB(0, 0, 0));
    t.Font(L"Times New Roman", -14);
    const wchar_t* lines[] = {L"Dear Ms Example,", L"", L"thank you for your order of the", L"twelfth. The parcel leaves our",
                              L"workshop on Monday and should", L"reach you within the week.", L"", L"Yours sincerely,"};
    int y = 50;
    // Empty strings draw nothing but still advance y, which makes the blank lines. After eight
    // lines y is 210, the base for the signature.
    for (const wchar_t* line : lines) {
        t.Text(20, y, line);
        y += 20;
    }
    t.Font(L"Times New Roman", -16, FW_NORMAL, true);
    t.Text(20, y + 4, L"M. Quince");
    t.Pen(PS_SOLID, 1, RGB(20, 60, 130));
    ::MoveToEx(dc, 10, 228, nullptr);
    ::LineTo(dc, 310, 228);
}

void Diagram(HDC dc) {
    Tools t(dc);
    ::SetBkMode(dc, TRANSPARENT);
    t.Font(L"Arial", -13, FW_BOLD);
    ::SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    struct Node { int x, y; const wchar_t* label; COLORREF fill; } nodes[] = {
        {60, 50, L"Load", RGB(200, 230, 255)}, {160, 50, L"Decode", RGB(210, 255, 210)}, {260, 50, L"Paint", RGB(255, 230, 200)},
        {160, 170, L"Save", RGB(250, 250, 200)}};
    t.Pen(PS_SOLID, 2, RGB(40, 40, 40));
    for (const Node& n : nodes) {
        t.Brush(n.fill);
        ::RoundRect(dc, n.x - 45, n.y - 25, n.x + 45, n.y + 25, 16, 16);
        t.Text(n.x, n.y + 5, n.label);
    }
    // Fills the arrow heads, which are drawn only after the boxes.
    t.Brush(RGB(40, 40, 40));
    const auto arrow = [&](int x0, int y0, int x1, int y1) {
        ::MoveToEx(dc, x0, y0, nullptr);
        ::LineTo(dc, x1, y1);
        // The direction of the line in radians. The two back corners of the head lie 10 units
        // behind the tip, 0.4 radians to either side, truncated to whole units. For the first
        // arrow, with its tip at 113, 50, they are 103, 53 and 103, 46.
        const double a = std::atan2(y1 - y0, x1 - x0);
        const POINT head[] = {{x1, y1}, {LONG(x1 - 10 * std::cos(a - 0.4)), LONG(y1 - 10 * std::sin(a - 0.4))},
                              {LONG(x1 - 10 * std::cos(a + 0.4)), LONG(y1 - 10 * std::sin(a + 0.4))}};
        ::Polygon(dc, head, 3);
    };
    // Boxes reach 45 units sideways and 25 up and down from their centres. The arrow starts on the
    // edge of Load at 105 and stops 2 short of Decode at 115.
    arrow(105, 50, 113, 50);
    arrow(205, 50, 213, 50);
    arrow(160, 75, 160, 143);
    t.Pen(PS_DASH, 1, RGB(120, 120, 120));
    // The frame is drawn last and surrounds the upper row, so a filling brush would paint over the
    // boxes.
    t.NoBrush();
    ::Rectangle(dc, 5, 10, 315, 100);
}

// Damaged look-alikes: the letter without its text, the transform case without its transform.
void LetterWithoutText(HDC dc) {
    // The band and the rule repeat Letter's coordinates and colours, so a change there belongs
    // here too; otherwise more than the text would differ.
    Tools t(dc);
    t.Brush(RGB(20, 60, 130));
    t.NoPen();
    ::Rectangle(dc, 0, 0, 320, 36);
    t.Pen(PS_SOLID, 1, RGB(20, 60, 130));
    ::MoveToEx(dc, 10, 228, nullptr);
    ::LineTo(dc, 310, 228);
}

void WorldWithoutTransform(HDC dc) {
    // Same shapes, colours and fill mode as WorldTransform, but at their plain coordinates. The
    // final black rectangle is identical in both.
    Tools t(dc);
    t.Brush(RGB(220, 90, 30));
    ::Rectangle(dc, 0, 0, 120, 60);
    t.Brush(RGB(30, 90, 220));
    const POINT star[] = {{20, 100}, {60, 180}, {100, 100}, {10, 150}, {110, 150}};
    ::SetPolyFillMode(dc, WINDING);
    ::Polygon(dc, star, 5);
    t.Brush(RGB(0, 0, 0));
    ::Rectangle(dc, 10, 200, 60, 230);
}

} // namespace

const std::vector<GdiCase>& GdiCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each entry joins a name and a page size to a drawing function; map-isotropic is 200
    // high, not 240, to match its viewport.
    static const std::vector<GdiCase> cases = {
        {"map-lometric", 320, 240, MapLoMetric},     {"map-anisotropic", 320, 240, MapAnisotropic},
        {"map-isotropic", 320, 200, MapIsotropic},   {"world-transform", 320, 240, WorldTransform},
        {"savedc-restoredc", 320, 240, SaveRestore}, {"lines-curves", 320, 240, LinesCurves},
        {"shapes", 320, 240, Shapes},                {"points-32bit", 320, 240, Points32},
        {"paths-fill-modes", 320, 240, PathsFillModes}, {"pens-cosmetic", 320, 240, PensCosmetic},
        {"pens-geometric", 320, 240, PensGeometric}, {"brushes-hatch", 320, 240, BrushesHatch},
        {"brushes-dib-pattern", 320, 240, BrushesPattern}, {"text-fonts", 320, 240, TextFonts},
        {"text-align", 320, 240, TextAlign},         {"text-escapement", 320, 240, TextEscapement},
        {"text-ansi-opaque", 320, 240, TextAnsiOpaque}, {"bitmap-blits", 320, 240, BitmapBlits},
        {"bitmap-dibits", 320, 240, BitmapDibits},   {"bitmap-alphablend", 320, 240, BitmapAlpha},
        {"gradient-fill", 320, 240, Gradients},      {"clip-rects", 320, 240, ClipRects},
        {"clip-region-path", 320, 240, ClipRegionPath}, {"regions", 320, 240, Regions},
        {"doc-chart", 320, 240, Chart},              {"doc-letter", 320, 240, Letter},
        {"doc-diagram", 320, 240, Diagram},          {"doc-invoice", 320, 240, Invoice},
        {"doc-map", 320, 240, Map},                  {"map-twips-english", 320, 240, MapTwipsEnglish},
        {"stock-objects", 320, 240, StockObjects},   {"pixels-rop2", 320, 240, PixelsRop2},
        {"text-glyph-indices", 320, 240, TextGlyphIndices}, {"mixes-rop2", 320, 240, MixesRop2},
        {"layout-rtl", 320, 240, LayoutRtl},         {"clip-region-joins", 320, 240, ClipRegionJoins},
    };
    return cases;
}

const std::vector<GdiCase>& DamagedCases() {
    // The names and sizes repeat those of the intact drawings in GdiCases, so a name alone does
    // not tell the two lists apart. Renaming a case there calls for the same change here.
    static const std::vector<GdiCase> cases = {
        {"doc-letter", 320, 240, LetterWithoutText},
        {"world-transform", 320, 240, WorldWithoutTransform},
    };
    return cases;
}

} // namespace wk::qzic::test
