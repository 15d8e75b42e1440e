#pragma once
// The part of a GDI device context that EMF records change (MS-EMF 3.1 "playback device
// context"), and the graphics objects they create.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "formats/emfsvg/font_metrics.h"
#include "formats/emfsvg/geometry.h"
#include "formats/emfsvg/svg_canvas.h"

namespace wk::qzic::emfsvg {

struct Pen {
    bool visible = true;
    bool cosmetic = true;     // one device pixel wide whatever the transform
    double width = 1;         // logical units, for geometric pens
    std::uint32_t color = 0;  // COLORREF
    std::uint32_t style = 0;  // PS_SOLID … PS_USERSTYLE
    std::uint32_t endCap = 0; // PS_ENDCAP_ROUND, _SQUARE, _FLAT
    std::uint32_t join = 0;   // PS_JOIN_ROUND, _BEVEL, _MITER
    std::vector<double> userDashes;
};

struct Brush {
    enum class Kind { Solid, Null, Hatch, Pattern } kind = Kind::Solid;
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    std::string patternImage; // data URI of a DIB pattern brush
    std::uint32_t patternWidth = 0, patternHeight = 0;
    // A monochrome brush (CREATEMONOBRUSH) takes the colours of the DC it paints in: its 0 bits
    // the text colour, its 1 bits the background colour. `mask` holds the bits, one byte each.
    bool monochrome = false;
    std::shared_ptr<const std::vector<std::uint8_t>> mask;
};

struct Font {
    FontRequest request;
    std::int32_t height = -16; // LOGFONT lfHeight: negative em, positive cell height
    std::int32_t width = 0;
    std::int32_t escapement = 0; // tenths of a degree, counterclockwise
    bool underline = false;
    bool strikeout = false;
};

using GdiObject = std::variant<std::monostate, Pen, Brush, Font>;

struct DcState {
    Pen pen;
    Brush brush;
    Font font;
    std::uint32_t textColor = 0;
    std::uint32_t bkColor = 0xFFFFFF;
    std::uint32_t bkMode = 2;    // OPAQUE
    std::uint32_t textAlign = 0; // TA_TOP | TA_LEFT | TA_NOUPDATECP
    std::uint32_t fillMode = 1;  // ALTERNATE
    std::uint32_t rop2 = 13;     // R2_COPYPEN
    std::uint32_t stretchMode = 1; // BLACKONWHITE: stretched pixels are repeated, HALFTONE (4) smooths
    std::uint32_t mapMode = 1;   // MM_TEXT
    Point windowOrg, viewportOrg;
    Point windowExt{1, 1}, viewportExt{1, 1};
    Matrix world;
    Point current; // logical
    ClipChain clip;
    bool clockwise = false; // arc direction
    bool rightToLeft = false; // SETLAYOUT's LAYOUT_RTL
    double miterLimit = 10;
};

} // namespace wk::qzic::emfsvg
