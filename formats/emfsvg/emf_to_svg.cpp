#include "formats/emfsvg/emf_to_svg.h"

#include <algorithm>
#include <cmath>

#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_record.h"
#include "formats/metafile/emf_header.h"

namespace wk::qzic::emfsvg {

namespace {

// Reference device pixels per millimetre (MS-EMF 2.2.9 Header: szlDevice over szlMillimeters).
// GDI's playback scales by the whole millimetres, so the picture is placed by them even where
// szlMicrometers would say more precisely (or, from some writers, in other units) what the
// device measures: LibreOffice writes a device of the picture's own size, 60 pixels on 15 mm
// and 15 800 µm, and GDI draws that picture 5 % inside its frame.
ReferenceDevice DeviceOf(ByteSpan emf) {
    const LeBytes in(emf);
    ReferenceDevice device;
    const double px = *in.I32(72), py = *in.I32(76);
    const double mx = *in.I32(80), my = *in.I32(84);
    if (px > 0 && py > 0 && mx > 0 && my > 0) {
        device.pixelsPerMmX = px / mx;
        device.pixelsPerMmY = py / my;
    }
    return device;
}

std::string EmptyDocument(std::uint32_t width, std::uint32_t height) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\"/>\n";
}

} // namespace

ConvertResult ConvertEmfToSvg(ByteSpan emf, const ConvertOptions& options) {
    ConvertResult result;
    const auto size = AnalyseEmfSize(emf);
    if (!size) {
        result.svg = EmptyDocument(1, 1);
        return result;
    }
    const MetafileRect& bounds = size->geometry.bounds;
    result.width = static_cast<std::uint32_t>(std::max<std::int64_t>(1, std::int64_t{bounds.right} - bounds.left));
    result.height = static_cast<std::uint32_t>(std::max<std::int64_t>(1, std::int64_t{bounds.bottom} - bounds.top));

    // The walk ends at the header's byte count when that is inside the block.
    const LeBytes in(emf);
    const std::uint32_t declared = in.U32(48).value_or(0);
    const ByteSpan records = declared >= *in.U32(4) && declared <= emf.size() ? emf.first(declared) : emf;

    ReferenceDevice device = DeviceOf(emf);
    // The frame (0.01 mm) in reference device pixels is what the picture shows.
    const double fl = *in.I32(24) * device.pixelsPerMmX / 100, ft = *in.I32(28) * device.pixelsPerMmY / 100;
    const double fr = *in.I32(32) * device.pixelsPerMmX / 100, fb = *in.I32(36) * device.pixelsPerMmY / 100;
    double vw = fr - fl, vh = fb - ft;
    if (!(vw > 0)) vw = 1;
    if (!(vh > 0)) vh = 1;

    device.outputPixel = std::sqrt(vw / result.width * vh / result.height);
    device.frameLeft = fl, device.frameRight = fl + vw;
    SvgCanvas canvas(options.idPrefix);
    const ApproximateFontMetrics approximate;
    {
        EmfPlayer player(canvas, device, options.fonts ? *options.fonts : approximate, result, *in.U16(56), options);
        RecordCursor cursor(records);
        Record record;
        while (cursor.Next(record)) player.Play(record);
        result.complete = cursor.finished();
    }
    result.svg = canvas.Finish(result.width, result.height, fl, ft, vw, vh);
    const ConvertResult::Extent& d = result.drawn;
    const double overlapW = std::min(d.right, fl + vw) - std::max(d.left, fl), overlapH = std::min(d.bottom, ft + vh) - std::max(d.top, ft);
    const double shown = overlapW > 0 && overlapH > 0 ? overlapW * overlapH : 0;
    result.viewMissesDrawing = d.Area() > 0 && shown < d.Area() / 2;
    return result;
}

void ConvertResult::Extent::Add(Point p) noexcept {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (empty) {
        left = right = p.x, top = bottom = p.y, empty = false;
        return;
    }
    left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
}

} // namespace wk::qzic::emfsvg
