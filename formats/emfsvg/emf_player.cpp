/*
 * Turns metafile records into calls on the canvas by keeping a running model of the GDI device
 * context. Play receives one record at a time: comments go to the EMF+ player, state records
 * change dc_, and the rest go to the clip, shape, bitmap and text handlers, which read that state.
 * Objects are created into numbered slots and have no effect on dc_ until SelectObject copies one
 * in. Coordinates pass from world to page to device through a cached matrix, which Play discards
 * after each state record. Records must arrive in file order, since each relies on the state left
 * by those before it.
 */
#include "formats/emfsvg/emf_player.h"

#include <algorithm>
#include <cmath>

#include "formats/emfsvg/emf_plus_player.h"
#include "formats/emfsvg/emf_types.h"

namespace wk::qzic::emfsvg {

// The object table gets at least one slot, even when the handle count passed in is 0.
EmfPlayer::EmfPlayer(SvgCanvas& canvas, const ReferenceDevice& device, const FontMetrics& fonts, ConvertResult& result,
                     std::uint32_t handles, const ConvertOptions& options)
    : canvas_(canvas), device_(device), fonts_(fonts), result_(result), options_(options),
      objects_(std::max<std::uint32_t>(handles, 1)) {}

// Defined here because the header only forward-declares EmfPlusPlayer, and destroying the
// unique_ptr to it needs the complete type.
EmfPlayer::~EmfPlayer() = default;

namespace {

// Logical units of the fixed mapping modes in millimetres, y pointing up (MS-EMF 2.1.21).
double FixedUnitMm(std::uint32_t mode) {
    // Returns 0 for a mode without a fixed unit, which PageToDevice takes as the sign to look at
    // the extents instead.
    switch (mode) {
    case MmLoMetric: return 0.1;
    case MmHiMetric: return 0.01;
    case MmLoEnglish: return 0.254;
    case MmHiEnglish: return 0.0254;
    case MmTwips: return 25.4 / 1440;
    default: return 0;
    }
}

} // namespace

// Builds a scale and an offset from the mapping mode. In MM_LOMETRIC at 96 pixels per inch, a unit
// is 0.1 mm * 3.78 = 0.378 pixels, with y negated because logical y points up and device y down.
Matrix EmfPlayer::PageToDevice() const {
    double sx = 1, sy = 1;
    if (const double mm = FixedUnitMm(dc_.mapMode)) {
        sx = mm * device_.pixelsPerMmX;
        sy = -mm * device_.pixelsPerMmY;
    } else if (dc_.mapMode == MmIsotropic || dc_.mapMode == MmAnisotropic) {
        // A zero window extent would divide by zero, so that axis falls back to a scale of 1.
        sx = dc_.windowExt.x ? dc_.viewportExt.x / dc_.windowExt.x : 1;
        sy = dc_.windowExt.y ? dc_.viewportExt.y / dc_.windowExt.y : 1;
        if (dc_.mapMode == MmIsotropic) {
            // GDI shrinks the viewport extent of the larger axis until a logical unit is as many
            // millimetres long on both: equal pixels only where the device's pixels are square.
            const double mm = std::min(std::fabs(sx) / device_.pixelsPerMmX, std::fabs(sy) / device_.pixelsPerMmY);
            // The shared size comes from absolute values, so copysign puts back each axis's own
            // direction. With square pixels, scales of 2 and -4 become 2 and -2.
            sx = std::copysign(mm * device_.pixelsPerMmX, sx);
            sy = std::copysign(mm * device_.pixelsPerMmY, sy);
        }
    }
    // The offset makes the window origin land on the viewport origin. With scale 2, window origin
    // 10 and viewport origin 50 it is 50 - 20 = 30, and 10 * 2 + 30 gives 50 again.
    return {sx, 0, 0, sy, dc_.viewportOrg.x - dc_.windowOrg.x * sx, dc_.viewportOrg.y - dc_.windowOrg.y * sy};
}

// Indices come straight from the file, so one outside the table yields null and callers drop the
// record.
GdiObject* EmfPlayer::Object(std::uint32_t index) {
    return index < objects_.size() ? &objects_[index] : nullptr;
}

void EmfPlayer::Play(const Record& r) {
    ++result_.records;
    if (r.type == EmrGdiComment) {
        // The EMF+ player is made at the first comment and then kept, so its state carries over
        // from one comment to the next.
        if (!plus_) plus_ = std::make_unique<EmfPlusPlayer>(*this);
        // The two flags change only when the comment was accepted; otherwise the earlier values go
        // on deciding whether GDI records are played.
        if (plus_->PlayComment(r)) {
            plusDrawing_ = plus_->drawing();
            getDc_ = plus_->getDc();
        }
        return;
    }
    if (r.type == EmrHeader || r.type == EmrEof) return;
    // In a dual metafile the GDI records repeat the EMF+ drawing for older readers.
    if (plusDrawing_ && !getDc_) return;
    // State records may alter the mapping, so the cached matrix is dropped and ToDevice rebuilds
    // it on next use.
    if (PlayState(r)) {
        toDevice_.reset();
        return;
    }
    if (PlayClip(r) || PlayShape(r) || PlayBitmap(r)) return;
    switch (r.type) {
    case EmrExtTextOutW: ExtTextOut(r, true); return;
    case EmrExtTextOutA: ExtTextOut(r, false); return;
    case EmrSmallTextOut: SmallTextOut(r); return;
    case EmrPolyTextOutW: case EmrPolyTextOutA: {
        // The count is held in 64 bits so that 40 + 40 * i cannot wrap, and Has ends the loop at
        // the record's end however large the count claims to be.
        const std::uint64_t strings = r.U32(36);
        for (std::uint64_t i = 0; i < strings && r.Has(40 + 40 * i, 40); ++i) ExtTextOut(r, r.type == EmrPolyTextOutW, 40 + 40 * i);
        return;
    }
    default: break;
    }
    // Whatever no handler took is counted by type, unless it is a kind that shows nothing anyway.
    if (!IsInvisibleRecord(r.type)) Unconverted(r.type);
}

// Returns true for each record type it owns, even when the values are refused and the state stays
// as it was; false passes the record on to the drawing handlers.
bool EmfPlayer::PlayState(const Record& r) {
    switch (r.type) {
    // Extents count only in the two scalable modes, and GDI refuses a zero one.
    case EmrSetWindowExtEx: case EmrSetViewportExtEx: {
        const Point ext{double(r.I32(8)), double(r.I32(12))};
        if ((dc_.mapMode == MmIsotropic || dc_.mapMode == MmAnisotropic) && ext.x != 0 && ext.y != 0)
            (r.type == EmrSetWindowExtEx ? dc_.windowExt : dc_.viewportExt) = ext;
        return true;
    }
    case EmrSetWindowOrgEx: dc_.windowOrg = {double(r.I32(8)), double(r.I32(12))}; return true;
    case EmrSetViewportOrgEx: dc_.viewportOrg = {double(r.I32(8)), double(r.I32(12))}; return true;
    case EmrScaleViewportExtEx:
    case EmrScaleWindowExtEx: {
        if (dc_.mapMode != MmIsotropic && dc_.mapMode != MmAnisotropic) return true;
        // Read as doubles so that ratios keep their fractions: an extent of 25 scaled by 1/2
        // becomes 12.5. Any zero is refused, as it would divide by zero or leave a zero extent.
        const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        if (!xn || !xd || !yn || !yd) return true;
        Point& ext = r.type == EmrScaleViewportExtEx ? dc_.viewportExt : dc_.windowExt;
        ext = {ext.x * xn / xd, ext.y * yn / yd};
        return true;
    }
    case EmrSetMapMode: {
        const std::uint32_t mode = r.U32(8);
        if (mode < MmText || mode > MmAnisotropic) return true;
        // Choosing the scalable mode in force again keeps its extents.
        if (mode == dc_.mapMode && (mode == MmIsotropic || mode == MmAnisotropic)) return true;
        // Must be taken before mapMode changes, because PageToDevice reads the mode in force.
        const Matrix before = PageToDevice();
        if (mode == MmIsotropic) { // starts from the MM_LOMETRIC scale
            dc_.windowExt = {1, 1};
            dc_.viewportExt = {0.1 * device_.pixelsPerMmX, -0.1 * device_.pixelsPerMmY};
        } else if (mode == MmAnisotropic) { // keeps the scale of the mode before
            // With a window of 1 by 1, the viewport extent is itself the scale.
            dc_.windowExt = {1, 1};
            dc_.viewportExt = {before.m11, before.m22};
        }
        dc_.mapMode = mode;
        return true;
    }
    case EmrSetWorldTransform:
    case EmrModifyWorldTransform: {
        const Matrix m{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
        const std::uint32_t how = r.type == EmrSetWorldTransform ? MwtSet : r.U32(32);
        Matrix next = dc_.world;
        // Left multiplication applies the record's matrix before the current world transform,
        // right multiplication after it. An unknown mode leaves next equal to the current one.
        if (how == MwtIdentity) next = {};
        else if (how == MwtLeftMultiply) next = m.Then(dc_.world);
        else if (how == MwtRightMultiply) next = dc_.world.Then(m);
        else if (how == MwtSet) next = m;
        // A singular or non-finite matrix is refused and the previous transform stays.
        if (next.Finite() && next.Determinant() != 0) dc_.world = next;
        return true;
    }
    case EmrSaveDc:
        // The cap bounds memory when a file saves without end.
        if (saved_.size() < 4096) saved_.push_back(dc_);
        return true;
    case EmrRestoreDc: {
        // A negative count goes back that many states; a positive one, as GDI takes it, is the
        // state saved that many SAVEDCs from the start.
        const std::int64_t n = r.I32(8);
        // With three saved states, -1 gives index 2, the latest, and 1 gives index 0, the first.
        // Indices outside the stack leave everything unchanged.
        const std::int64_t keep = n < 0 ? static_cast<std::int64_t>(saved_.size()) + n : n - 1;
        if (n == 0 || keep < 0 || keep >= static_cast<std::int64_t>(saved_.size())) return true;
        const bool path = inPath_;
        dc_ = saved_[static_cast<std::size_t>(keep)];
        // Drops the restored state along with all those saved after it.
        saved_.resize(static_cast<std::size_t>(keep));
        inPath_ = path;
        return true;
    }
    case EmrSetBkMode: dc_.bkMode = r.U32(8); return true;
    case EmrSetBkColor: dc_.bkColor = r.U32(8) & 0xFFFFFF; return true;
    case EmrSetTextColor: dc_.textColor = r.U32(8) & 0xFFFFFF; return true;
    case EmrSetTextAlign: dc_.textAlign = r.U32(8); return true;
    case EmrSetPolyFillMode: dc_.fillMode = r.U32(8); return true;
    case EmrSetRop2: dc_.rop2 = r.U32(8); return true;
    case EmrSetStretchBltMode: dc_.stretchMode = r.U32(8); return true;
    case EmrSetArcDirection: dc_.clockwise = r.U32(8) == 2; return true;
    case EmrSetLayout: dc_.rightToLeft = r.U32(8) & 1; return true;
    case EmrSetMiterLimit: {
        // A record too short to hold the value reads as 0, which the range test below refuses, as
        // it does NaN.
        const double limit = r.bytes.size() >= 12 ? r.F32(8) : 0;
        if (limit >= 1 && limit < 1e6) dc_.miterLimit = limit;
        return true;
    }
    case EmrMoveToEx: dc_.current = {double(r.I32(8)), double(r.I32(12))}; figureOpen_ = false; return true;
    case EmrCreatePen: CreatePen(r); return true;
    case EmrExtCreatePen: CreateExtPen(r); return true;
    case EmrCreateBrushIndirect: CreateBrush(r); return true;
    case EmrCreateDibPatternBrushPt: CreatePatternBrush(r, false); return true;
    case EmrCreateMonoBrush: CreatePatternBrush(r, true); return true;
    case EmrExtCreateFontIndirectW: CreateFont(r); return true;
    case EmrSelectObject: SelectObject(r.U32(8)); return true;
    case EmrDeleteObject:
        // Emptying the slot does not disturb the DC, which holds its own copy of a selected
        // object.
        if (auto* object = Object(r.U32(8))) *object = std::monostate{};
        return true;
    default: return false;
    }
}

void EmfPlayer::CreatePen(const Record& r) {
    GdiObject* object = Object(r.U32(8));
    if (!object) return;
    Pen pen;
    const std::uint32_t style = r.U32(12);
    const std::int32_t width = r.I32(16);
    pen.color = r.U32(24) & 0xFFFFFF;
    pen.style = style & PsStyleMask;
    pen.visible = pen.style != PsNull;
    // A pen of width 0 is one pixel whatever the transform; wider ones are logical units, and
    // beyond one unit drawn solid with round ends.
    pen.cosmetic = width <= 0;
    pen.width = std::max(width, 1);
    if (!pen.cosmetic && pen.style != PsInsideFrame && pen.style != PsNull) pen.style = PsSolid;
    *object = pen;
}

void EmfPlayer::CreateExtPen(const Record& r) {
    GdiObject* object = Object(r.U32(8));
    if (!object) return;
    Pen pen;
    const std::uint32_t style = r.U32(28);
    pen.style = style & PsStyleMask;
    // A geometric pen of width 0 is as thin as GDI draws: a cosmetic pen.
    pen.cosmetic = (style & PsTypeMask) != PsGeometric || r.U32(32) == 0;
    // A cosmetic width is the count 1, not the record's width; a geometric one is taken from the
    // record.
    pen.width = pen.cosmetic ? 1 : r.U32(32);
    pen.endCap = style & PsEndcapMask;
    pen.join = style & PsJoinMask;
    pen.color = r.U32(40) & 0xFFFFFF;
    pen.visible = pen.style != PsNull && r.U32(36) != BsNull;
    const std::uint32_t entries = r.U32(48);
    // The dash list is read whole or not at all: too many entries, or a record that ends early,
    // leaves it empty.
    if (pen.style == PsUserStyle && entries <= 16 && r.Has(52, std::uint64_t{entries} * 4))
        for (std::uint32_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.U32(52 + 4 * i));
    *object = pen;
}

void EmfPlayer::CreateBrush(const Record& r) {
    GdiObject* object = Object(r.U32(8));
    if (!object) return;
    Brush brush;
    const std::uint32_t style = r.U32(12);
    brush.color = r.U32(16) & 0xFFFFFF;
    brush.hatch = r.U32(20);
    // Hatch numbers run from 0 to 5; a hatched brush with a higher one, like any other style that
    // isn't null, is painted solid.
    brush.kind = style == BsNull ? Brush::Kind::Null : style == BsHatched && brush.hatch <= 5 ? Brush::Kind::Hatch : Brush::Kind::Solid;
    *object = brush;
}

void EmfPlayer::CreateFont(const Record& r) {
    GdiObject* object = Object(r.U32(8));
    if (!object) return;
    Font font;
    font.height = r.I32(12);
    font.width = r.I32(16);
    font.escapement = r.I32(20);
    font.request.weight = r.I32(28);
    font.request.italic = r.U8(32) != 0;
    font.underline = r.U8(33) != 0;
    font.strikeout = r.U8(34) != 0;
    font.request.charset = r.U8(35);
    font.request.pitchAndFamily = r.U8(39);
    // The face name fills at most 32 UTF-16 units and need not be terminated, so the loop stops at
    // the first zero or at the field's end.
    for (std::uint64_t i = 0; i < 32; ++i) {
        const char16_t c = r.U16(40 + 2 * i);
        if (!c) break;
        font.request.face += c;
    }
    *object = font;
}

// Stock objects are recognised by a flag in the index and built on the spot, without touching the
// table. Others are copied from their slot.
void EmfPlayer::SelectObject(std::uint32_t index) {
    if (index & StockObjectFlag) {
        switch (index & ~StockObjectFlag) {
        case 0: dc_.brush = {Brush::Kind::Solid, 0xFFFFFF}; break;
        case 1: dc_.brush = {Brush::Kind::Solid, 0xC0C0C0}; break;
        case 2: dc_.brush = {Brush::Kind::Solid, 0x808080}; break;
        case 3: dc_.brush = {Brush::Kind::Solid, 0x404040}; break;
        case 4: dc_.brush = {Brush::Kind::Solid, 0}; break;
        case 5: dc_.brush = {Brush::Kind::Null}; break;
        // Starting from a fresh Pen keeps the previous pen's width, style and dashes from showing
        // through.
        case 6: dc_.pen = Pen{}; dc_.pen.color = 0xFFFFFF; break;
        case 7: dc_.pen = Pen{}; break;
        case 8: dc_.pen = Pen{}; dc_.pen.visible = false; break;
        case 18: dc_.brush = {Brush::Kind::Solid, 0xFFFFFF}; break; // DC_BRUSH in its default colour
        case 19: dc_.pen = Pen{}; break;                              // DC_PEN
        case 10: case 11: case 16: // fixed-pitch system fonts
            dc_.font = Font{};
            dc_.font.request.face = u"Courier New";
            dc_.font.height = -13;
            break;
        case 12: case 13: case 14: case 17:
            dc_.font = Font{};
            dc_.font.request.face = u"MS Sans Serif";
            dc_.font.height = -11;
            break;
        default: break;
        }
        return;
    }
    GdiObject* object = Object(index);
    if (!object) return;
    // The slot's type decides which part of the DC is replaced; an emptied slot matches none of
    // them and changes nothing.
    if (const auto* pen = std::get_if<Pen>(object)) dc_.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(object)) dc_.brush = *brush;
    else if (const auto* font = std::get_if<Font>(object)) dc_.font = *font;
}

} // namespace wk::qzic::emfsvg
