/*
 * Answers the paint and print messages and the three drawing messages a host can send. WM_PAINT
 * and WM_PRINT go through DrawIntoDC with a set of flags. The zoomed and actual-size messages
 * share DrawForHost, which sends metafile targets to RenderToDevice and draws into other device
 * contexts here. The frame message chooses between PaintInto and RenderToDevice by the placeholder
 * style. The handlers work on a copy of stateFlags, except that DrawForHost changes the control
 * itself for the length of one drawing and relies on HostDrawScope to undo it.
 */
#include "control/paint_messages.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "control/layout_size.h"
#include "win/resources/dc_scopes.h"
#include "control/paint_device.h"
#include "control/paint_image.h"
#include "control/paint_request.h"
#include "image/decoded_bitmap.h"
#include "win/metafile/gdi_playback.h"
#include "image/format_key.h"
#include "image/svg_picture.h"

namespace wk::qzic {

namespace {

constexpr std::int32_t ActualSize = 100;

// Messages 1224 and 2028 draw even in placeholder mode, and into screens and printers at their
// own zoom; both are undone on every path.
class HostDrawScope {
public:
    // The zoom is saved before the caller overwrites it. The state bit is cleared at the end, not
    // put back to an earlier value, so these scopes must not be nested.
    explicit HostDrawScope(ImageControl& control) noexcept : control_(control), zoom_(control.zoom) {
        control.stateFlags |= state::DrawForHost;
    }
    ~HostDrawScope() {
        control_.zoom = zoom_;
        control_.stateFlags &= ~state::DrawForHost;
    }
    HostDrawScope(const HostDrawScope&) = delete;
    HostDrawScope& operator=(const HostDrawScope&) = delete;

private:
    ImageControl& control_;
    std::int32_t zoom_;
};

// An SVG picture at its layout size from the DC's viewport origin, as the metafile players place
// theirs: drawn in device pixels with the window origin moved onto the viewport origin.
void DrawSvgAtOrigin(const ImageControl& control, HDC hdc) {
    const VectorPart& vector = control.image.vector();
    // The part's own SVG bytes take precedence; the source bytes serve only when it has none.
    const std::span<const std::uint8_t> document =
        !vector.svg.empty() ? std::span<const std::uint8_t>(vector.svg) : vector.source.bytes();
    const SIZE size = LayoutSize(control, hdc, control.zoom, control.stateFlags);
    // Leaves before the device context is touched, so an empty document or layout draws nothing.
    if (document.empty() || size.cx <= 0 || size.cy <= 0) return;
    const SavedDCState saved(hdc);
    ::SetMapMode(hdc, MM_TEXT);
    ::SetWindowOrgEx(hdc, 0, 0, nullptr);
    // A side of the bounds that is not positive is replaced by the layout size of that side, so
    // the SVG renderer gets a positive picture size.
    const double w = vector.bounds.right - vector.bounds.left, h = vector.bounds.bottom - vector.bounds.top;
    DrawSvgIntoDC(document, w > 0 ? w : size.cx, h > 0 ? h : size.cy, hdc, 0, 0, size.cx, size.cy);
}

// A screen or printer DC: rasters stretched into the rectangle, metafiles and SVG documents drawn at
// their layout size from the DC's viewport origin.
void DrawIntoForeignDC(ImageControl& control, HDC hdc, const RECT& rect) {
    ImageContent& image = control.image;
    // Encoded raster bytes decide the path before any vector format is looked at.
    if (!image.raster().encoded.empty()) {
        const DecodedBitmapUse decoded(control.image, DecodedKeep::ThisUse);
        const SavedDCState saved(hdc);
        StretchWholeBitmap(hdc, decoded.get(), rect);
        return;
    }
    const VectorPart& vector = image.vector();
    const std::uint32_t kind = vector.vectorKey.format;
    // A WMF or EMF whose handle is missing matches no branch, and nothing is drawn.
    if (kind == FormatWmf && vector.wmf)
        DrawWmf(vector.wmf.get(), hdc, vector.bounds, LayoutSize(control, hdc, control.zoom, control.stateFlags));
    else if (kind == FormatEmf && vector.emf)
        DrawEmf(vector.emf.get(), hdc, vector.bounds, LayoutSize(control, hdc, control.zoom, control.stateFlags),
                (control.image.flags() & image_state::HasEmfPlus) != 0);
    else if (kind == FormatSvg)
        DrawSvgAtOrigin(control, hdc);
}

// A control without an image answers 1 at once, as it does after a completed drawing. The zoom
// arrives by value, so overwriting control.zoom below does not change what was asked for.
LRESULT DrawForHost(ImageControl& control, WPARAM wParam, LPARAM lParam, std::int32_t zoom) {
    if (!HoldsImage(control.image)) return 1;
    return GuardedHandler(control, codes::DrawMemory, codes::DrawFailure, LRESULT{0}, [&] {
        const auto hdc = reinterpret_cast<HDC>(wParam);
        const auto rect = reinterpret_cast<const RECT*>(lParam);
        if (!hdc || !rect) ThrowError(codes::DrawArgumentMissing);
        // Built after the argument check and kept until the lambda ends, so the zoom and the state
        // bit are put back even when the drawing throws.
        const HostDrawScope scope(control);
        DrawRequest request;
        request.targetDC = hdc;
        request.targetKind = static_cast<std::int32_t>(::GetObjectType(hdc));
        request.targetRect = *rect;
        request.zoom = zoom;
        request.flags = request_flag::FromDrawMessage;
        // A metafile target takes its zoom from the request. The other path measures with
        // LayoutSize, which is given control.zoom, so there the control's own zoom has to be
        // replaced for the moment.
        if (request.targetKind == OBJ_METADC || request.targetKind == OBJ_ENHMETADC)
            RenderToDevice(control, request);
        else {
            control.zoom = request.zoom;
            DrawIntoForeignDC(control, hdc, request.targetRect);
        }
        return LRESULT{1};
    });
}

} // namespace

LRESULT OnPaint(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    if (control.styleFlags & style::NoPaint) return ::DefWindowProcW(control.window, WM_PAINT, wParam, lParam);
    if (wParam != 0) return 0;
    std::uint32_t code = 0;
    {
        const PaintScope paint(control.window);
        // The paint bits go into a local copy and stateFlags stays as it was. Erase is added only
        // when BeginPaint reports that the background still needs erasing.
        std::uint32_t flags = control.stateFlags | paint_flag::FromWmPaint | paint_flag::WindowDpi;
        if (paint.paint().fErase) flags |= paint_flag::Erase;
        // Called without reporting: the failure code is carried out of the block, where PaintScope
        // has already ended the painting.
        code = DrawIntoDC(control, paint.dc(), &paint.paint().rcPaint, flags, false);
    }
    // Reported only now, so that the window is validated whatever the parent does.
    if (code != 0) ReportError(control, code);
    return 0;
}

// Only the client area is printed, and only when PRF_CLIENT asks for it. There is no paint scope
// to close first, so DrawIntoDC may report a failure itself.
LRESULT OnPrint(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    if (!(control.styleFlags & style::NoPaint) && (lParam & PRF_CLIENT))
        DrawIntoDC(control, reinterpret_cast<HDC>(wParam), nullptr, control.stateFlags, true);
    return 0;
}

LRESULT OnDrawZoomed(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    return DrawForHost(control, wParam, lParam, control.zoom);
}

LRESULT OnDrawActualSize(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    return DrawForHost(control, wParam, lParam, ActualSize);
}

LRESULT OnDrawFrame(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    return GuardedHandler(control, codes::FrameMemory, codes::FrameFailure, LRESULT{0}, [&] {
        // Both arguments are optional: without a rectangle the client area is used, and without a
        // device context the window's own.
        RECT rect{};
        if (lParam)
            rect = *reinterpret_cast<const RECT*>(lParam);
        else
            ::GetClientRect(control.window, &rect);
        DrawRequest request;
        request.zoom = ActualSize;
        request.targetRect = rect;
        request.targetDC = reinterpret_cast<HDC>(wParam);
        std::uint32_t flags = control.stateFlags;
        if (!request.targetDC) {
            // The request owns this device context, so it stays valid until the lambda ends, after
            // either drawing path.
            request.targetDC = request.ownedTarget.Acquire(control.window, codes::GraphicsObject);
            flags |= paint_flag::WindowDpi;
        }
        // No HostDrawScope is made here, so unlike the two zoomed messages this one honours the
        // placeholder style.
        if (control.styleFlags & style::Placeholder) {
            PaintInto(control, request.targetDC, &rect, flags);
        } else {
            request.targetKind = static_cast<std::int32_t>(::GetObjectType(request.targetDC));
            RenderToDevice(control, request);
        }
        return LRESULT{0};
    });
}

} // namespace wk::qzic
