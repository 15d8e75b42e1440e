// Clipping records (MS-EMF 2.3.2): INTERSECTCLIPRECT, EXCLUDECLIPRECT, OFFSETCLIPRGN,
// EXTSELECTCLIPRGN and SELECTCLIPPATH. The clip region lives in device space.
#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_types.h"

namespace wk::qzic::emfsvg {

namespace {

// Everything a picture can reach, to turn a region inside out.
constexpr const char* Everything = "M-1000000 -1000000 H1000000 V1000000 H-1000000 Z ";

} // namespace

void EmfPlayer::Clip(std::string path, bool evenOdd, std::uint32_t mode) {
    switch (mode) {
    case RgnCopy:
        dc_.clip.clear();
        [[fallthrough]];
    case RgnAnd:
        dc_.clip.push_back(canvas_.NewClip(std::move(path), evenOdd));
        return;
    case RgnDiff:
        dc_.clip.push_back(canvas_.NewClip(Everything + path, true));
        return;
    case RgnOr: case RgnXor: {
        if (dc_.clip.empty()) { // the whole surface, or everything but the region
            if (mode == RgnXor) dc_.clip.push_back(canvas_.NewClip(Everything + path, true));
            return;
        }
        // One plain region joins the new one in one path: its figures run the same way round
        // (rectangles, as regions are), so the nonzero rule makes the union and even-odd the XOR.
        const ClipItem& only = *dc_.clip.front();
        if (dc_.clip.size() == 1 && !only.evenOdd && !evenOdd && only.dx == 0 && only.dy == 0) {
            dc_.clip = {canvas_.NewClip(only.path + ' ' + path, mode == RgnXor)};
            return;
        }
        // Otherwise more is shown rather than less: the clip is dropped, and counted.
        dc_.clip.clear();
        Approximated(EmrExtSelectClipRgn);
        return;
    }
    default: return;
    }
}

bool EmfPlayer::PlayClip(const Record& r) {
    switch (r.type) {
    case EmrIntersectClipRect: case EmrExcludeClipRect: {
        PathData path(ToDevice());
        AppendRectangle(path, {double(r.I32(8)), double(r.I32(12)), double(r.I32(16)), double(r.I32(20))});
        Clip(path.str(), false, r.type == EmrIntersectClipRect ? RgnAnd : RgnDiff);
        return true;
    }
    case EmrOffsetClipRgn: {
        const Point d = ToDevice().ApplyVector({double(r.I32(8)), double(r.I32(12))});
        for (auto& item : dc_.clip) item = canvas_.NewClip(item->path, item->evenOdd, item->dx + d.x, item->dy + d.y);
        return true;
    }
    case EmrExtSelectClipRgn: {
        const std::uint32_t size = r.U32(8), mode = r.U32(12);
        if (size == 0 || r.U32(16 + 8) == 0) {
            // No region: only RGN_COPY means anything, and it removes the clip.
            if (mode == RgnCopy) dc_.clip.clear();
            return true;
        }
        const std::string d = RegionPath(r, 16, Matrix{});
        if (d.empty()) {
            Unconverted(r.type);
            return true;
        }
        Clip(d, false, mode);
        return true;
    }
    case EmrSelectClipPath:
        if (!inPath_ && !path_.empty()) Clip(path_, dc_.fillMode == 1, r.U32(8));
        path_.clear();
        return true;
    default: return false;
    }
}

} // namespace wk::qzic::emfsvg
