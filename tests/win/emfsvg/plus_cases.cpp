// GDI+ drawings recorded as EMF+ (dual) files. Each one is drawn again directly into a bitmap
// for its reference, since Wine's EMF+ playback leaves out ellipses, arcs and images.
#include "tests/win/emfsvg/corpus.h"

namespace wk::qzic::test {

namespace {

using namespace Gdiplus;

// Rectangles and ellipses take a width and height here, not a second corner as in GDI: 10, 10, 90,
// 60 ends at (100, 70).
void PlusShapes(Graphics& g) {
    SolidBrush orange(Color(255, 240, 140, 30)), teal(Color(255, 20, 150, 150)), violet(Color(255, 130, 60, 200));
    Pen black(Color(255, 0, 0, 0), 2);
    g.FillRectangle(&orange, 10, 10, 90, 60);
    g.DrawRectangle(&black, 10, 10, 90, 60);
    g.FillEllipse(&teal, 120, 10, 90, 60);
    g.DrawEllipse(&black, 120, 10, 90, 60);
    // Wine records no FillPie or DrawArc: a rounded path and a curve stand in.
    const Point blob[] = {Point(240, 20), Point(300, 40), Point(290, 90), Point(235, 80)};
    // The spline passes through all four points and joins the last to the first.
    g.FillClosedCurve(&violet, blob, 4);
    const Point wave[] = {Point(20, 140), Point(60, 100), Point(100, 140), Point(140, 100)};
    // A cardinal spline goes through its points, whereas a Bezier curve is only pulled towards the
    // middle ones.
    g.DrawCurve(&black, wave, 4);
    const Point tri[] = {Point(170, 200), Point(240, 100), Point(310, 220)};
    g.FillPolygon(&orange, tri, 3);
    const PointF line[] = {PointF(10, 230), PointF(60, 190), PointF(110, 230), PointF(160, 190)};
    g.DrawLines(&black, line, 4);
}

void PlusPens(Graphics& g) {
    const DashStyle dashes[] = {DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot};
    for (int i = 0; i < 4; ++i) {
        // The first Color argument is alpha. Dash lengths scale with the pen width, so a different
        // width also changes the pattern.
        Pen pen(Color(255, 30 + 60 * i, 40, 200 - 40 * i), 4.0f);
        pen.SetDashStyle(dashes[i]);
        g.DrawLine(&pen, 20, 20 + 25 * i, 300, 20 + 25 * i);
    }
    Pen thick(Color(255, 0, 120, 0), 14.0f);
    // The two ends get different caps, so swapping the direction of the line would be visible.
    thick.SetStartCap(LineCapRound);
    thick.SetEndCap(LineCapSquare);
    thick.SetLineJoin(LineJoinRound);
    const Point zig[] = {Point(30, 140), Point(90, 210), Point(150, 140), Point(210, 210)};
    g.DrawLines(&thick, zig, 4);
    Pen translucent(Color(128, 200, 0, 0), 10.0f);
    g.DrawBezier(&translucent, 200, 130, 260, 100, 280, 240, 310, 150);
}

void PlusBrushes(Graphics& g) {
    SolidBrush half(Color(128, 0, 0, 255));
    HatchBrush hatch(HatchStyleDiagonalCross, Color(255, 150, 0, 0), Color(255, 255, 255, 200));
    // The gradient runs from x = 10 to 150, exactly the width of the rectangle it fills, so the
    // colours do not repeat.
    LinearGradientBrush linear(Point(10, 0), Point(150, 0), Color(255, 255, 0, 0), Color(255, 0, 0, 255));
    g.FillRectangle(&hatch, 10, 10, 140, 100);
    // Overlaps the hatch at 60 to 150 by 60 to 110, where the half-transparent blue mixes with it.
    g.FillRectangle(&half, 60, 60, 140, 100);
    g.FillRectangle(&linear, 10, 130, 140, 100);
    // Wine records no fill with a path gradient brush: a second linear gradient at an angle.
    LinearGradientBrush slanted(Point(170, 20), Point(310, 220), Color(255, 255, 255, 255), Color(255, 0, 120, 60));
    // The bounding box has the gradient's start and end points as its opposite corners.
    g.FillEllipse(&slanted, 170, 20, 140, 200);
}

void PlusText(Graphics& g) {
    FontFamily family(L"Arial");
    Font big(&family, 28, FontStyleBold, UnitPixel), small(&family, 16, FontStyleRegular, UnitPixel);
    SolidBrush ink(Color(255, 20, 20, 120)), red(Color(255, 200, 0, 0));
    // A length of -1 means that the string ends at its terminating zero.
    g.DrawString(L"EMF+ text", -1, &big, PointF(10, 10), &ink);
    StringFormat centre;
    centre.SetAlignment(StringAlignmentCenter);
    centre.SetLineAlignment(StringAlignmentCenter);
    g.DrawString(L"centred in a box", -1, &small, RectF(10, 80, 300, 60), &centre, &red);
    Pen frame(Color(255, 0, 0, 0), 1);
    // Uses the same rectangle as the layout box above, so any offset of the centred text is easy
    // to see.
    g.DrawRectangle(&frame, 10, 80, 300, 60);
    StringFormat toRight;
    toRight.SetAlignment(StringAlignmentFar);
    g.DrawString(L"right aligned", -1, &small, RectF(10, 170, 300, 30), &toRight, &ink);
}

void PlusImage(Graphics& g) {
    Bitmap picture(16, 16, PixelFormat32bppARGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.SetPixel(x, y, (x < 8) == (y < 8) ? Color(255, 220, 40, 40) : Color(255, 40, 80, 220));
    // Nearest neighbour keeps the block edges hard. With the half pixel offset set below, each
    // source pixel covers a full 8 by 8 block at 128 / 16.
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    g.DrawImage(&picture, Rect(20, 20, 128, 128));
    // Takes only the left half of the picture, so red lies above blue.
    g.DrawImage(&picture, Rect(180, 40, 120, 60), 0, 0, 8, 16, UnitPixel);
    // The points are the upper left, upper right and lower left corners. The fourth follows from
    // them as (280, 240).
    const Point skew[] = {Point(180, 130), Point(300, 150), Point(160, 220)};
    g.DrawImage(&picture, skew, 3);
}

void PlusTransformClip(Graphics& g) {
    SolidBrush blue(Color(255, 40, 90, 200)), yellow(Color(255, 250, 200, 0)), green(Color(255, 0, 150, 60));
    // New transforms are applied before earlier ones, so the rectangle first turns by 30 degrees
    // about its own centre and then moves to (160, 120).
    g.TranslateTransform(160, 120);
    g.RotateTransform(30);
    g.FillRectangle(&blue, -80, -40, 160, 80);
    // A clip is set through the current transform, so without this reset the clip rectangle would
    // be turned as well.
    g.ResetTransform();
    g.SetClip(Rect(20, 20, 120, 200));
    g.FillEllipse(&yellow, 0, 60, 200, 120);
    g.ResetClip();
    GraphicsPath hole;
    hole.AddEllipse(200, 140, 80, 80);
    // Exclude keeps everything outside the circle, which leaves a round hole in the green
    // rectangle.
    g.SetClip(&hole, CombineModeExclude);
    g.FillRectangle(&green, 180, 120, 120, 110);
    g.ResetClip();
    // Only x is doubled: 100 to 150 becomes 200 to 300, while y stays at 10 to 30.
    g.ScaleTransform(2, 1);
    g.FillRectangle(&blue, 100, 10, 50, 20);
}

} // namespace

// Built once on first use, so the returned reference stays valid.
const std::vector<PlusCase>& PlusCases() {
    static const std::vector<PlusCase> cases = {
        {"plus-shapes", 320, 240, PlusShapes},   {"plus-pens", 320, 240, PlusPens},
        {"plus-brushes", 320, 240, PlusBrushes}, {"plus-text", 320, 240, PlusText},
        {"plus-image", 320, 240, PlusImage},     {"plus-transform-clip", 320, 240, PlusTransformClip},
    };
    return cases;
}

} // namespace wk::qzic::test
