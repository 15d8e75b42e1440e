/*
 * Keeps two descriptions of the window's place in step: logicalRect at 100 % zoom, and the real
 * rectangle in device pixels. OnSize and OnMove carry outside changes back into logicalRect;
 * OnSetZoom goes the other way, with SelfLayout set meanwhile. lastWindowPos and lastWindowSize
 * hold the device values last seen, and an axis is converted only when it differs from them. The
 * scale mode lives in stateFlags and scalePercent, which OnSetScaleMode sets and the size and
 * scale queries read.
 */
#include "control/layout_messages.h"
#include "base/error_codes.h"

#include "control/error_report.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "control/layout_size.h"
#include "control/paint_image.h"
#include "win/resources/owners.h"
#include "base/mul_div.h"

#include <algorithm>

namespace wk::qzic {

namespace {

using raster::MulDiv;

namespace scale_mode {
inline constexpr WPARAM Natural = 0x2000, Percent = 0x4000, Fit = 0x8000;
// The pasted-size bits go too: DisplaySize tests them first, so one left over would hide the mode
// just set.
inline constexpr std::uint32_t ClearedBits =
    state::PastedPixels | state::PastedPercent | state::ScaleByPercent | state::FitToRect;
} // namespace scale_mode

constexpr LRESULT NaturalScale = 0x00640064; // 100 | 100 << 16
constexpr UINT ZoomMoveFlags = SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER;
constexpr UINT DpiResizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;

// A device-pixel length at the current zoom back at 100 %.
std::int32_t Unzoomed(const ImageControl& control, std::int32_t value) {
    // At zoom 150 a length of 300 becomes 200. At 100 the value passes through untouched.
    return control.zoom != 100 ? MulDiv(value, 100, control.zoom) : value;
}
std::int32_t Zoomed(const ImageControl& control, std::int32_t value) {
    return control.zoom != 100 ? MulDiv(value, control.zoom, 100) : value;
}

// Two 16-bit halves, the 32-bit value sign-extended.
LRESULT PackPair(std::int32_t low, std::int32_t high) {
    // (200, 100) packs to 0x006400C8. Each half keeps only its low 16 bits, and a high half from
    // 0x8000 up makes the result negative.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFF) |
                                     (static_cast<std::uint32_t>(high) & 0xFFFF) << 16);
}

RECT WindowRect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

bool HasVectorContent(const ImageControl& control) { return control.image.HasVectorData(); }

SIZE DisplaySize(const ImageControl& control, SIZE natural) {
    const std::uint32_t flags = control.stateFlags;
    // Pasted pixels are kept at 100 % and zoomed here. Pasted percentages apply to the natural
    // size, which already includes the zoom: 50 % of 400 is 200 at any zoom.
    if (flags & state::PastedPixels)
        return {Zoomed(control, control.pastedSize.cx), Zoomed(control, control.pastedSize.cy)};
    if (flags & state::PastedPercent)
        return {MulDiv(control.pastedSize.cx, natural.cx, 100), MulDiv(control.pastedSize.cy, natural.cy, 100)};
    return LayoutSize(control, nullptr, control.zoom, flags);
}

// 1131 in fit mode: how far the client area stretches the natural size, in percent per axis.
std::int32_t FitPercent(std::int32_t client, std::int32_t natural) {
    // A client width of 300 over a natural 200 gives 150. An empty natural size, or a share that
    // comes out as 0, counts as 100.
    if (natural <= 0) return 100;
    const std::int32_t percent = MulDiv(client, 100, natural);
    return percent > 0 ? percent : 100;
}

} // namespace

LRESULT OnSize(ImageControl& control, WPARAM, LPARAM) {
    if (control.stateFlags & state::SelfLayout) return 0;
    const RECT r = WindowRect(control.window);
    const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Only a changed axis is converted, so rounding does not creep into the other. The left edge
    // stays: at zoom 200 with left 10, a new width of 600 puts right at 310.
    if (w != control.lastWindowSize.cx) {
        control.lastWindowSize.cx = w;
        control.logicalRect.right = control.logicalRect.left + Unzoomed(control, w);
    }
    if (h != control.lastWindowSize.cy) {
        control.lastWindowSize.cy = h;
        control.logicalRect.bottom = control.logicalRect.top + Unzoomed(control, h);
    }
    return 0;
}

LRESULT OnMove(ImageControl& control, WPARAM, LPARAM) {
    return GuardedHandler(control, codes::MoveMemory, codes::MoveFailure, LRESULT{0}, [&] {
        // Ahead of the self-layout test, so it also runs for moves made by a zoom change.
        TrimCaches(control);
        if (control.stateFlags & state::SelfLayout) return LRESULT{0};
        RECT& logical = control.logicalRect;
        // Taken before the edges change, since a move must keep the logical width and height.
        const std::int32_t w = logical.right - logical.left, h = logical.bottom - logical.top;
        const RECT r = WindowRect(control.window);
        // Parent client coordinates are what SetWindowPos takes for a child window, so this
        // matches the positions OnSetZoom records.
        POINT corner{r.left, r.top};
        ::ScreenToClient(::GetParent(control.window), &corner);
        if (corner.x != control.lastWindowPos.x) {
            control.lastWindowPos.x = corner.x;
            logical.left = Unzoomed(control, corner.x);
            logical.right = logical.left + w;
        }
        if (corner.y != control.lastWindowPos.y) {
            control.lastWindowPos.y = corner.y;
            logical.top = Unzoomed(control, corner.y);
            logical.bottom = logical.top + h;
        }
        return LRESULT{0};
    });
}

LRESULT OnGetMinMaxInfo(ImageControl& control, WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info) return 0;
    // A vector picture's window may shrink to a hundredth of the natural size but not below 5:
    // 1200 gives 12, 300 gives 5. Other content gets 5 by 5.
    const SIZE natural = HasVectorContent(control) ? NaturalSize(control) : SIZE{0, 0};
    info->ptMinTrackSize = {std::max<LONG>(5, natural.cx / 100), std::max<LONG>(5, natural.cy / 100)};
    return 0;
}

LRESULT OnDpiChangedBeforeParent(ImageControl& control, WPARAM, LPARAM) {
    const std::int32_t now = SystemWindowDpi(control.window);
    if (now <= 0) return 0;
    // Read before windowDpi is overwritten, because WindowResolution may answer from that field.
    const std::int32_t before = WindowResolution(control, LOGPIXELSX);
    control.windowDpi = now;
    // Under an override the new DPI is only recorded; the measurements do not follow it, so the
    // window keeps its size.
    if (control.dpiOverride != 0 || before <= 0) return 0;
    // Going from 96 to 144 makes a width of 200 into 300. SelfLayout is not set, so the resulting
    // WM_SIZE updates logicalRect.
    const RECT r = WindowRect(control.window);
    ::SetWindowPos(control.window, nullptr, 0, 0, MulDiv(r.right - r.left, now, before),
                   MulDiv(r.bottom - r.top, now, before), DpiResizeFlags);
    return 0;
}

LRESULT OnSizeQuery(ImageControl& control, WPARAM displaySize, LPARAM) {
    return GuardedHandler(control, codes::SizeQueryMemory, codes::SizeQueryFailure, LRESULT{0}, [&] {
        SIZE size = NaturalSize(control);
        if (displaySize != 0) size = DisplaySize(control, size);
        // A tiny picture can come out as 0 pixels; raising it to 1 keeps it distinct from having
        // no picture.
        if ((size.cx <= 0 || size.cy <= 0) && HoldsImage(control.image)) {
            size.cx = std::max<LONG>(1, size.cx);
            size.cy = std::max<LONG>(1, size.cy);
        }
        return PackPair(size.cx, size.cy);
    });
}

LRESULT OnSetScaleMode(ImageControl& control, WPARAM mode, LPARAM percentages) {
    // Kept so that a refused mode or percentage leaves the flags as they were and only returns -1.
    const std::uint32_t saved = control.stateFlags;
    control.stateFlags &= ~scale_mode::ClearedBits;
    if (mode == scale_mode::Natural) {
        control.scalePercent = {100, 100};
    } else if (mode == scale_mode::Percent) {
        const std::int32_t x = LOWORD(percentages), y = HIWORD(percentages);
        if (x == 0 || y == 0) {
            control.stateFlags = saved;
            return -1;
        }
        // 100 by 100 sets no bit and so equals natural mode; scalePercent may keep older values,
        // which are not used without the bit.
        if (x != 100 || y != 100) {
            control.scalePercent = {x, y};
            control.stateFlags |= state::ScaleByPercent;
        }
    } else if (mode == scale_mode::Fit) {
        control.stateFlags |= state::FitToRect;
    } else {
        control.stateFlags = saved;
        return -1;
    }
    ::RedrawWindow(control.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

namespace {

LRESULT ScaleQueryResult(ImageControl& control) {
    return GuardedHandler(control, codes::ScaleQueryMemory, codes::ScaleQueryFailure, LRESULT{0}, [&] {
        if (!HoldsImage(control.image)) return LRESULT{0};
        if (!(control.stateFlags & state::FitToRect)) {
            if (control.stateFlags & state::ScaleByPercent)
                return PackPair(control.scalePercent.cx, control.scalePercent.cy);
            // Without the percent bit the stored percentages may be stale, so the query also
            // resets them.
            control.scalePercent = {100, 100};
            return NaturalScale;
        }
        RECT client{};
        ::GetClientRect(control.window, &client);
        if (client.right == 0xFFFF && client.bottom == 0xFFFF) return NaturalScale;
        // The natural size includes the zoom: a picture 300 wide at 100 % in a client area of 600
        // reports 200 at zoom 100, but 100 at zoom 200.
        const SIZE natural = NaturalSize(control);
        return PackPair(FitPercent(client.right, natural.cx), FitPercent(client.bottom, natural.cy));
    });
}

} // namespace

LRESULT OnScaleQuery(ImageControl& control, WPARAM, LPARAM) { return ScaleQueryResult(control); }

SIZE DisplayScale(ImageControl& control) {
    // Going through unsigned undoes the sign extension of PackPair, so a percentage of 40000 comes
    // back as 40000.
    const auto packed = static_cast<std::uint32_t>(ScaleQueryResult(control));
    return {static_cast<LONG>(packed & 0xFFFF), static_cast<LONG>(packed >> 16)};
}

LRESULT OnSetZoom(ImageControl& control, WPARAM wParam, LPARAM) {
    const auto zoom = static_cast<std::int32_t>(wParam);
    // Zero is ignored because Unzoomed divides by the zoom; it is answered with 1, like an
    // unchanged zoom.
    if (zoom == 0 || zoom == control.zoom) return 1;
    // The self-layout bit keeps the WM_SIZE and WM_MOVE of this move out of the logical rectangle.
    const std::uint32_t saved = control.stateFlags;
    control.stateFlags |= state::SelfLayout;
    const LRESULT result = GuardedHandler(control, codes::ZoomMemory, codes::ZoomFailure, LRESULT{0}, [&] {
        control.zoom = zoom;
        const RECT& l = control.logicalRect;
        // The edges are scaled and the size taken from them: 10 to 110 at zoom 150 becomes 15 to
        // 165, 150 wide.
        const RECT r{Zoomed(control, l.left), Zoomed(control, l.top), Zoomed(control, l.right),
                     Zoomed(control, l.bottom)};
        // Recorded before the move, so that later messages with the same rectangle find no
        // difference and do not convert rounded values back into logicalRect.
        control.lastWindowPos = {r.left, r.top};
        control.lastWindowSize = {r.right - r.left, r.bottom - r.top};
        ::SetWindowPos(control.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, ZoomMoveFlags);
        return LRESULT{1};
    });
    // Also reached when the guarded part failed; with the bit left set, later moves by the host
    // would no longer reach logicalRect.
    control.stateFlags = saved & ~state::SelfLayout;
    return result;
}

LRESULT OnGetZoom(ImageControl& control, WPARAM, LPARAM) { return control.zoom; }

LRESULT OnGetDpiOverride(ImageControl& control, WPARAM, LPARAM) { return control.dpiOverride; }

// Neither resizes nor repaints: the value counts from the next measurement on, and 0 means no
// override.
LRESULT OnSetDpiOverride(ImageControl& control, WPARAM dpi, LPARAM) {
    control.dpiOverride = static_cast<std::int32_t>(dpi);
    return 1;
}

} // namespace wk::qzic
