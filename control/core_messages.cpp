/*
 * Answers the control's messages for style, resolution, filters and clearing, and those for
 * background and frame. A style request is resolved pair by pair into a new word, and the bits
 * that really changed decide whether clipboard offers are withdrawn and the window is redrawn.
 */
#include "control/core_messages.h"

#include "base/error_codes.h"
#include "control/clipboard_copy.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "image/codec_lists.h"
#include "image/filter_strings.h"

namespace wk::qzic {

namespace {

struct StylePair {
    std::uint32_t preferred; // the bit of the default word, which wins when both are asked for
    std::uint32_t other;
};
constexpr StylePair stylePairs[] = {
    {style::Erase, style::NoErase},           {style::NoNonClient, style::SystemNonClient},
    {style::DrawImage, style::Placeholder},   {style::KeyboardOn, style::KeyboardOff},
    {style::Paints, style::NoPaint},          {style::SystemClipboard, style::InternalClipboard},
};

constexpr std::uint32_t ClipboardPair = style::InternalClipboard | style::SystemClipboard;
// The erase, frame, image/placeholder and paint pairs; keyboard and clipboard bits cause no
// redraw.
constexpr std::uint32_t DrawingBits = 0x183F;


constexpr LRESULT DefaultResolution = 96;

} // namespace

// From 0x5299, request 0x2000 gives 0x3299, while 0x6000 asks for both clipboard bits and leaves
// 0x5299. Bits outside the pairs, such as 0x80, cannot be changed.
std::uint32_t ApplyStyleRequest(std::uint32_t style, std::uint32_t request) noexcept {
    for (const StylePair& pair : stylePairs) {
        if (!(request & (pair.preferred | pair.other))) continue;
        const std::uint32_t on = (request & pair.preferred) ? pair.preferred : pair.other;
        style = (style & ~(pair.preferred | pair.other)) | on;
    }
    return style;
}

LRESULT OnReservedMessage(ImageControl& control, WPARAM, LPARAM) {
    ReportError(control, codes::NotSupported);
    return 0;
}

LRESULT OnGetStyle(ImageControl& control, WPARAM, LPARAM) { return static_cast<LRESULT>(control.styleFlags); }

// The new word is stored before the follow-up work and stays if that work fails; the old word is
// returned either way.
LRESULT OnSetStyle(ImageControl& control, WPARAM request, LPARAM) {
    const std::uint32_t old = control.styleFlags;
    control.styleFlags = ApplyStyleRequest(old, static_cast<std::uint32_t>(request));
    const std::uint32_t changed = old ^ control.styleFlags;
    if (changed) {
        GuardedHandler(control, codes::SetStyleMemory, codes::SetStyleFailure, 0, [&] {
            if (changed & ClipboardPair) {
                control.extraClipFormat = 0;
                // The old word is tested because the offers were placed on the clipboard in use
                // before the change.
                WithdrawOffers(control, (old & style::InternalClipboard) != 0);
            }
            if (changed & DrawingBits)
                ::RedrawWindow(control.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return 0;
        });
    }
    return static_cast<LRESULT>(old);
}

LRESULT OnFilterPositions(ImageControl& control, WPARAM, LPARAM) {
    return GuardedHandler(control, codes::FilterPosMemory, codes::FilterPosFailure, LRESULT{0},
                   [&] { return static_cast<LRESULT>(FilterPositions(control.image)); });
}

LRESULT OnGetResolution(ImageControl& control, WPARAM, LPARAM) {
    const ImageContent& image = control.image;
    if (!image.raster().encoded.empty() && !image.HasVectorData()) return image.raster().resolution;
    return image.vector().unitsPerInch != 0 ? image.vector().unitsPerInch : DefaultResolution;
}

LRESULT OnExportFilters(ImageControl& control, WPARAM, LPARAM) {
    if (!HoldsImage(control.image)) return 0;
    return reinterpret_cast<LRESULT>(ExportFilters(control.image.imageKey().format));
}

LRESULT OnClear(ImageControl& control, WPARAM, LPARAM) {
    // Has to precede EmptyImage, since delayed offers are rendered from the picture.
    KeepOffersOfPicture(control);
    EmptyImage(control);
    return 0;
}

// Keeps DefWindowProcW from filling with the class brush; 0 reports the background as not erased.
LRESULT OnEraseBackground(ImageControl&, WPARAM, LPARAM) { return 0; }

LRESULT OnNcPaint(ImageControl& control, WPARAM wParam, LPARAM lParam) {
    // One comparison tests both bits: the system draws the frame only with SystemNonClient set and
    // NoPaint clear.
    if ((control.styleFlags & (style::NoPaint | style::SystemNonClient)) == style::SystemNonClient)
        return ::DefWindowProcW(control.window, WM_NCPAINT, wParam, lParam);
    return 0;
}

} // namespace wk::qzic
