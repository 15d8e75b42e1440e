/*
 * Computes display sizes in two steps without changing the control. SourceOf picks an extent and
 * its units per inch from the logical rectangle, the raster or the metafile, and applies the
 * percentages; Layout turns that into device pixels at the zoom. The public functions differ in
 * the source, flags and device context they pass.
 */
#include "control/layout_size.h"

#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "base/mul_div.h"

#include <cstdlib>
#include <optional>

namespace wk::qzic {

namespace {

using raster::MulDiv;

// An extent (cx, cy) in the picture's own units, and how many of those units make an inch on each
// axis (rx, ry).
struct Source {
    std::int32_t cx = 0, cy = 0;
    std::int32_t rx = 0, ry = 0;
};

// 32-bit products, wrapping as the system's integer arithmetic does.
std::int32_t Times(std::int32_t a, std::int32_t b) noexcept {
    // Multiplied as unsigned because signed overflow would be undefined behaviour.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// hi − lo, and |hi − lo|, without overflow: values from files and hosts may lie anywhere.
std::int32_t Difference(std::int32_t lo, std::int32_t hi) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo));
}
std::int32_t Distance(std::int32_t lo, std::int32_t hi) noexcept {
    // The subtraction needs 64 bits; the absolute value accepts bounds with either edge first.
    return static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(hi) - lo));
}

Source FitSource(const ImageControl& control) {
    const RECT& r = control.logicalRect;
    return {Difference(r.left, r.right), Difference(r.top, r.bottom), WindowResolution(control, LOGPIXELSX),
            WindowResolution(control, LOGPIXELSY)};
}

Source Scaled(const ImageControl& control, Source s, std::uint32_t flags) {
    if (flags & state::ScaleByPercent) {
        s.cx = MulDiv(s.cx, control.scalePercent.cx, 100);
        s.cy = MulDiv(s.cy, control.scalePercent.cy, 100);
    }
    return s;
}

Source RasterSource(SIZE pixels, std::uint32_t resolution) {
    const std::int32_t r = static_cast<std::int32_t>(resolution);
    return {pixels.cx, pixels.cy, r, r};
}

// The picture's size and resolution; nothing for a control without a picture outside fit mode.
std::optional<Source> SourceOf(const ImageControl& control, std::uint32_t flags) {
    const ImageContent& image = control.image;
    // Tested first, so fit mode gives a size even without a picture, and the percentages are not
    // applied to it.
    if (flags & state::FitToRect) return FitSource(control);
    if (!image.raster().encoded.empty())
        return Scaled(control, RasterSource({image.raster().width, image.raster().height}, image.raster().resolution), flags);
    if (image.HasVectorData()) {
        const MetafileRect& b = image.vector().bounds;
        // Zero units per inch would become a zero divisor in Layout, so 96 stands in.
        const std::int32_t units = image.vector().unitsPerInch != 0 ? image.vector().unitsPerInch : 96;
        return Scaled(control, {Distance(b.left, b.right), Distance(b.top, b.bottom), units, units}, flags);
    }
    return std::nullopt;
}

SIZE Layout(const ImageControl& control, const Source& s, HDC dc, std::int32_t zoom, std::uint32_t flags) {
    // A device context wins unless WindowDpi is set. In fit mode without one, device and source
    // resolution are equal and cancel out, leaving the logical size times the zoom.
    Resolution device;
    if (dc && !(flags & layout_flag::WindowDpi)) device = DeviceResolution(dc);
    else if (flags & state::FitToRect) device = {s.rx, s.ry};
    else device = {WindowResolution(control, LOGPIXELSX), WindowResolution(control, LOGPIXELSY)};
    // 300 pixels at 150 per inch on a 96 DPI device at zoom 200: 28800 × 200 / 15000 = 384. The
    // 100 in the divisor takes the zoom's percent out.
    return {MulDiv(Times(s.cx, device.x), zoom, Times(s.rx, 100)),
            MulDiv(Times(s.cy, device.y), zoom, Times(s.ry, 100))};
}

} // namespace

SIZE LayoutSize(const ImageControl& control, HDC dc, std::int32_t zoom, std::uint32_t flags) {
    const auto source = SourceOf(control, flags);
    return source ? Layout(control, *source, dc, zoom, flags) : SIZE{0, 0};
}

SIZE RasterLayoutSize(const ImageControl& control, SIZE pixels, std::uint32_t resolution) {
    const std::uint32_t flags = control.stateFlags;
    // In fit mode the logical rectangle decides, and the pixels and resolution passed in are
    // ignored.
    const Source source = flags & state::FitToRect ? FitSource(control) : Scaled(control, RasterSource(pixels, resolution), flags);
    return Layout(control, source, nullptr, control.zoom, flags);
}

// Only the scale mode is left out; the control's zoom still applies.
SIZE NaturalSize(const ImageControl& control) { return LayoutSize(control, nullptr, control.zoom, 0); }

} // namespace wk::qzic
