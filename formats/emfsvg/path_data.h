#pragma once
// SVG path data in device space, built from logical coordinates through a transform; and the
// GDI shapes as path figures (MS-EMF 2.3.5: ellipse, arc, chord, pie, rounded rectangle).
#include <cstdint>
#include <string>

#include "formats/emfsvg/geometry.h"

namespace wk::qzic::emfsvg {

class PathData {
public:
    explicit PathData(const Matrix& toDevice) : m_(toDevice) {}
    void Move(Point p);
    void Line(Point p);
    void Cubic(Point a, Point b, Point c);
    void Close();
    bool empty() const noexcept { return d_.empty(); }
    const std::string& str() const noexcept { return d_; }

private:
    void Put(char command, Point p);
    Matrix m_;
    std::string d_;
};

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

enum class ArcKind { Open, Chord, Pie };

void AppendRectangle(PathData& path, const Box& box);
void AppendEllipse(PathData& path, const Box& box);
void AppendRoundRect(PathData& path, const Box& box, double cornerWidth, double cornerHeight);
// The arc of the ellipse in `box` from the ray through `start` to the ray through `end`,
// counterclockwise on screen unless `clockwise`. `connect` draws a line to the arc's start from
// the current point instead of moving there (ARCTO). Returns the arc's end point.
Point AppendArc(PathData& path, const Box& box, Point start, Point end, bool clockwise, ArcKind kind, bool connect);
// An arc given by centre, radius and angles in degrees (ANGLEARC), joined to the current point.
Point AppendAngleArc(PathData& path, Point centre, double radius, double startDegrees, double sweepDegrees);

// The lines of a hatch style in an 8 × 8 cell as one-pixel squares: HS_HORIZONTAL,
// HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS (0 to 5); GDI+'s further
// styles as an even dotted mix of the two colours.
std::string HatchCell(std::uint32_t style);

} // namespace wk::qzic::emfsvg
