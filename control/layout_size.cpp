#include "control/layout_size.h"

#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "base/mul_div.h"

#include <cstdlib>
#include <optional>

namespace wk::qzic {

namespace {

using raster::MulDiv;

struct Source {
    std::int32_t cx = 0, cy = 0;
    std::int32_t rx = 0, ry = 0;
};

// 32-bit products, wrapping as the system's integer arithmetic does.
std::int32_t Times(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// hi − lo, and |hi − lo|, without overflow: values from files and hosts may lie anywhere.
std::int32_t Difference(std::int32_t lo, std::int32_t hi) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo));
}
std::int32_t Distance(std::int32_t lo, std::int32_t hi) noexcept {
    return static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(hi) - lo));
}

// The picture's size and resolution; nothing for a control without a picture outside fit mode.
std::optional<Source> SourceOf(const ImageControl& control, std::uint32_t flags) {
    const ImageContent& image = control.image;
    if (flags & state::FitToRect) {
        const RECT& r = control.logicalRect;
        return Source{Difference(r.left, r.right), Difference(r.top, r.bottom), WindowResolution(control, LOGPIXELSX),
                      WindowResolution(control, LOGPIXELSY)};
    }
    Source s;
    if (!image.raster().encoded.empty()) {
        const std::int32_t r = static_cast<std::int32_t>(image.raster().resolution);
        s = {image.raster().width, image.raster().height, r, r};
    } else if (image.HasVectorData()) {
        const MetafileRect& b = image.vector().bounds;
        const std::int32_t units = image.vector().unitsPerInch != 0 ? image.vector().unitsPerInch : 96;
        s = {Distance(b.left, b.right), Distance(b.top, b.bottom), units, units};
    } else {
        return std::nullopt;
    }
    if (flags & state::ScaleByPercent) {
        s.cx = MulDiv(s.cx, control.scalePercent.cx, 100);
        s.cy = MulDiv(s.cy, control.scalePercent.cy, 100);
    }
    return s;
}

} // namespace

SIZE LayoutSize(const ImageControl& control, HDC dc, std::int32_t zoom, std::uint32_t flags) {
    const auto source = SourceOf(control, flags);
    if (!source) return {0, 0};
    const Source& s = *source;
    Resolution device;
    if (dc && !(flags & layout_flag::WindowDpi)) device = DeviceResolution(dc);
    else if (flags & state::FitToRect) device = {s.rx, s.ry};
    else device = {WindowResolution(control, LOGPIXELSX), WindowResolution(control, LOGPIXELSY)};
    return {MulDiv(Times(s.cx, device.x), zoom, Times(s.rx, 100)),
            MulDiv(Times(s.cy, device.y), zoom, Times(s.ry, 100))};
}

SIZE NaturalSize(const ImageControl& control) { return LayoutSize(control, nullptr, control.zoom, 0); }

} // namespace wk::qzic
