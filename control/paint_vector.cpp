/*
 * Renders a WMF, EMF or SVG picture into a 24-bit bitmap. VectorSourceOf gathers borrowed handles
 * or bytes, so the VectorPart must outlive the source made from it. RenderVector first shrinks the
 * wanted size to the limits, then to what the system can allocate, and draws at the size that is
 * left. Size and resolution are changed in place, and callers must read them back.
 */
#include "control/paint_vector.h"

#include "base/error_codes.h"
#include "image/format_key.h"
#include "win/resources/dc_scopes.h"
#include "win/metafile/gdi_playback.h"
#include "win/raster/dib.h"
#include "image/svg_picture.h"

namespace wk::qzic {

namespace {

// Halve rounds up, so 5 becomes 3, 2, then 1 and stays there; a positive side never reaches 0. The
// resolution shrinks along with the pixels, which keeps the physical size about the same.
void HalveAll(SIZE& size, std::int32_t& resolution) noexcept {
    size.cx = Halve(size.cx);
    size.cy = Halve(size.cy);
    resolution = Halve(resolution);
}

void ApplyLimits(SIZE& size, std::int32_t& resolution, VectorLimits limits) noexcept {
    // The product is taken in 64 bits so that large sides cannot overflow. 10,000 × 8,000 is 80
    // million pixels; one halving gives 5,000 × 4,000, exactly the limit, and the loop stops.
    if (limits.area)
        while (std::int64_t{size.cx} * size.cy > RenderAreaLimit) HalveAll(size, resolution);
    if (limits.emf)
        while (size.cx > RenderSideLimit || size.cy > RenderSideLimit) HalveAll(size, resolution);
    if (size.cx < 1) size.cx = 1;
    if (size.cy < 1) size.cy = 1;
}

// Halves until the section can be made; each side stays at least 1.
DibSection CreateShrinkingDib(HDC screen, SIZE& size, std::int32_t& resolution) {
    for (;;) {
        DibSection dib = CreateDib(size.cx, size.cy, 24, true, screen);
        // A failure at 1 × 1 returns the empty section, which ends the loop.
        if (dib || (size.cx == 1 && size.cy == 1)) return dib;
        HalveAll(size, resolution);
        if (size.cx < 1) size.cx = 1;
        if (size.cy < 1) size.cy = 1;
        if (resolution < 1) resolution = 1;
    }
}

} // namespace

VectorSource VectorSourceOf(const VectorPart& vector) noexcept {
    VectorSource source;
    source.bounds = vector.bounds;
    if (vector.vectorKey.format == FormatWmf) {
        source.kind = VectorKind::Wmf;
        source.wmf = vector.wmf.get();
    } else if (vector.vectorKey.format == FormatEmf) {
        source.kind = VectorKind::Emf;
        source.emf = vector.emf.get();
    } else if (vector.vectorKey.format == FormatSvg) {
        source.kind = VectorKind::Svg;
        source.svg = !vector.svg.empty() ? std::span<const std::uint8_t>(vector.svg) : vector.source.bytes();
    }
    return source;
}

UniqueBitmap RenderVector(HWND window, const VectorSource& source, SIZE& size, std::int32_t& resolution,
                             VectorLimits limits) {
    if (!HasHandle(source)) return {};
    WindowDC screen;
    if (!screen.Acquire(window, 0)) return {};
    const UniqueMemoryDC memory = CreateCompatibleDCOrThrow(screen.get(), codes::GraphicsObject);
    ::SetStretchBltMode(memory.get(), HALFTONE);
    // A palette screen cannot show what the supersampling smooths.
    if (::GetDeviceCaps(screen.get(), PLANES) * ::GetDeviceCaps(screen.get(), BITSPIXEL) <= 8) return {};

    ApplyLimits(size, resolution, limits);
    DibSection dib = CreateShrinkingDib(screen.get(), size, resolution);
    if (!dib) return {};

    // Selected for the GDI drawing only. The bitmap has to leave the memory DC before it is
    // returned, and GdiFlush completes batched GDI output before the SVG renderer writes to the
    // pixels directly.
    SelectedObject selected(memory.get(), dib.handle());
    const RECT all{0, 0, size.cx, size.cy};
    ::FillRect(memory.get(), &all, ::GetSysColorBrush(COLOR_WINDOW));
    if (source.kind == VectorKind::Wmf) DrawWmf(source.wmf, memory.get(), source.bounds, size);
    if (source.kind == VectorKind::Emf) DrawEmf(source.emf, memory.get(), source.bounds, size, limits.emf);
    selected.Deselect();
    ::GdiFlush();
    if (source.kind == VectorKind::Svg) {
        const double w = source.bounds.right - source.bounds.left, h = source.bounds.bottom - source.bounds.top;
        // The last argument is the row length in bytes, rounded up to a multiple of 4 as DIB rows
        // require: 5 pixels take 15 bytes, stored as 16.
        DrawSvgOnto(source.svg, w > 0 ? w : size.cx, h > 0 ? h : size.cy, dib.bits, size.cx, size.cy, (size.cx * 3 + 3) & ~3);
    }
    return std::move(dib.bitmap);
}

} // namespace wk::qzic
