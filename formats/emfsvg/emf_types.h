/*
 * Gives names to the numbers that stand in EMF records, and sorts out the record types that leave
 * no mark on the picture. The enums are unscoped with a fixed 32-bit type, so their values compare
 * directly with Record::type and with fields read by U32(), and can be combined with masks,
 * without casts. The values are those of the file format and must not be renumbered.
 */
#pragma once
// Record types and constants of the EMF format (MS-EMF 2.1), as far as the converter uses them.
#include <cstdint>

namespace wk::qzic::emfsvg {

// The numbering has gaps (69, 107 and 117 have no name here), so a type read from a record may
// match no enumerator, and switches over it need a default. The order matters as well: the 16-bit
// types 85 to 89 mirror 2 to 6, and PlayShape() converts one to the other by subtracting their
// distance.
enum : std::uint32_t {
    EmrHeader = 1, EmrPolyBezier = 2, EmrPolygon = 3, EmrPolyline = 4, EmrPolyBezierTo = 5, EmrPolylineTo = 6,
    EmrPolyPolyline = 7, EmrPolyPolygon = 8, EmrSetWindowExtEx = 9, EmrSetWindowOrgEx = 10, EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12, EmrSetBrushOrgEx = 13, EmrEof = 14, EmrSetPixelV = 15, EmrSetMapperFlags = 16,
    EmrSetMapMode = 17, EmrSetBkMode = 18, EmrSetPolyFillMode = 19, EmrSetRop2 = 20, EmrSetStretchBltMode = 21,
    EmrSetTextAlign = 22, EmrSetColorAdjustment = 23, EmrSetTextColor = 24, EmrSetBkColor = 25, EmrOffsetClipRgn = 26,
    EmrMoveToEx = 27, EmrSetMetaRgn = 28, EmrExcludeClipRect = 29, EmrIntersectClipRect = 30,
    EmrScaleViewportExtEx = 31, EmrScaleWindowExtEx = 32, EmrSaveDc = 33, EmrRestoreDc = 34,
    EmrSetWorldTransform = 35, EmrModifyWorldTransform = 36, EmrSelectObject = 37, EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39, EmrDeleteObject = 40, EmrAngleArc = 41, EmrEllipse = 42, EmrRectangle = 43,
    EmrRoundRect = 44, EmrArc = 45, EmrChord = 46, EmrPie = 47, EmrSelectPalette = 48, EmrCreatePalette = 49,
    EmrSetPaletteEntries = 50, EmrResizePalette = 51, EmrRealizePalette = 52, EmrExtFloodFill = 53, EmrLineTo = 54,
    EmrArcTo = 55, EmrPolyDraw = 56, EmrSetArcDirection = 57, EmrSetMiterLimit = 58, EmrBeginPath = 59,
    EmrEndPath = 60, EmrCloseFigure = 61, EmrFillPath = 62, EmrStrokeAndFillPath = 63, EmrStrokePath = 64,
    EmrFlattenPath = 65, EmrWidenPath = 66, EmrSelectClipPath = 67, EmrAbortPath = 68, EmrGdiComment = 70,
    EmrFillRgn = 71, EmrFrameRgn = 72, EmrInvertRgn = 73, EmrPaintRgn = 74, EmrExtSelectClipRgn = 75, EmrBitBlt = 76,
    EmrStretchBlt = 77, EmrMaskBlt = 78, EmrPlgBlt = 79, EmrSetDiBitsToDevice = 80, EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82, EmrExtTextOutA = 83, EmrExtTextOutW = 84, EmrPolyBezier16 = 85,
    EmrPolygon16 = 86, EmrPolyline16 = 87, EmrPolyBezierTo16 = 88, EmrPolylineTo16 = 89, EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91, EmrPolyDraw16 = 92, EmrCreateMonoBrush = 93, EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95, EmrPolyTextOutA = 96, EmrPolyTextOutW = 97, EmrSetIcmMode = 98, EmrCreateColorSpace = 99,
    EmrSetColorSpace = 100, EmrDeleteColorSpace = 101, EmrGlsRecord = 102, EmrGlsBoundedRecord = 103,
    EmrPixelFormat = 104, EmrDrawEscape = 105, EmrExtEscape = 106, EmrSmallTextOut = 108, EmrForceUfiMapping = 109,
    EmrNamedEscape = 110, EmrColorCorrectPalette = 111, EmrSetIcmProfileA = 112, EmrSetIcmProfileW = 113,
    EmrAlphaBlend = 114, EmrSetLayout = 115, EmrTransparentBlt = 116, EmrGradientFill = 118,
    EmrSetLinkedUfis = 119, EmrSetTextJustification = 120, EmrColorMatchToTargetW = 121,
    EmrCreateColorSpaceW = 122,
};

// Counted up from 1, so the order is part of the format: MmAnisotropic is 8.
enum : std::uint32_t { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };
enum : std::uint32_t { MwtIdentity = 1, MwtLeftMultiply = 2, MwtRightMultiply = 3, MwtSet = 4 };
enum : std::uint32_t { RgnAnd = 1, RgnOr = 2, RgnXor = 3, RgnDiff = 4, RgnCopy = 5 };

// A pen style packs four fields into one word, each cut out by its mask. 0x12201 splits into
// PsDash (1), PsEndcapFlat (0x200), PsJoinMiter (0x2000) and PsGeometric (0x10000).
enum : std::uint32_t {
    PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5, PsInsideFrame = 6, PsUserStyle = 7,
    PsAlternate = 8, PsStyleMask = 0xF,
    // Round caps and round joins are 0 and cannot be tested as bits: mask the field and compare.
    PsEndcapRound = 0, PsEndcapSquare = 0x100, PsEndcapFlat = 0x200, PsEndcapMask = 0xF00,
    PsJoinRound = 0, PsJoinBevel = 0x1000, PsJoinMiter = 0x2000, PsJoinMask = 0xF000,
    PsGeometric = 0x10000, PsTypeMask = 0xF0000,
};
enum : std::uint32_t { BsSolid = 0, BsNull = 1, BsHatched = 2 };
// The top bit of an object index, which separates stock objects from those the metafile creates.
inline constexpr std::uint32_t StockObjectFlag = 0x80000000;
inline constexpr std::uint32_t BkTransparent = 1, BkOpaque = 2;

// Records that change nothing that shows in a picture (palettes, colour management, escapes,
// hints to printers, the metafile's own frame).
constexpr bool IsInvisibleRecord(std::uint32_t type) {
    // The parameter is a plain integer, so numbers without an enumerator are accepted and reach
    // the default.
    switch (type) {
    case EmrSetBrushOrgEx: case EmrSetMapperFlags: case EmrSetColorAdjustment:
    case EmrSelectPalette: case EmrCreatePalette: case EmrSetPaletteEntries: case EmrResizePalette:
    case EmrRealizePalette: case EmrSetIcmMode: case EmrCreateColorSpace: case EmrSetColorSpace:
    case EmrDeleteColorSpace: case EmrPixelFormat: case EmrDrawEscape: case EmrExtEscape: case EmrNamedEscape:
    case EmrForceUfiMapping: case EmrColorCorrectPalette: case EmrSetIcmProfileA: case EmrSetIcmProfileW:
    case EmrSetLinkedUfis: case EmrSetTextJustification: case EmrColorMatchToTargetW: case EmrCreateColorSpaceW:
    case EmrFlattenPath: case EmrWidenPath: case EmrSetMetaRgn:
        return true;
    // Whatever is not listed counts as possibly visible, including EmrHeader, EmrEof and
    // EmrGdiComment. Add a type above only if leaving it out cannot change the picture.
    default:
        return false;
    }
}

} // namespace wk::qzic::emfsvg
