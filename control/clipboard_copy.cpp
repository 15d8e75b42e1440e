#include "control/clipboard_copy.h"
#include "base/error_codes.h"

#include "control/clipboard_formats.h"
#include "control/clipboard_render.h"
#include "control/clipboard_selector.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "win/resources/global_buffer.h"

namespace wk::qzic {

namespace {


// A copy of the host's extra data in a movable, zero-initialised block; null when it fails.
HGLOBAL CopyOfGlobal(HANDLE source) noexcept {
    GlobalBuffer copy;
    if (!copy.CopyFrom(static_cast<HGLOBAL>(source), 0, 0)) return nullptr;
    return copy.Detach();
}

// The extra format is a plain global block whatever its number, so it is freed as one when the
// clipboard refuses it.
bool PlaceExtra(const ClipboardSelector& clipboard, UINT format, HGLOBAL copy) noexcept {
    if (!copy) return false;
    // On success the clipboard owns the copy and it must not be freed here; the size 0 tells the
    // internal clipboard that the byte count is not known.
    const HANDLE placed = clipboard.internal() ? TheInternalClipboard().SetData(format, copy, 0)
                                               : ::SetClipboardData(format, copy);
    if (placed) return true;
    ::GlobalFree(copy);
    return false;
}

// Renders `format` now and places it only when there is data.
void PlaceRendered(ImageControl& control, const ClipboardSelector& clipboard, UINT format) {
    bool rendered = false;
    OwnedClipData data = RenderOffer(control, format, rendered);
    if (data) clipboard.SetData(std::move(data));
}

void PlaceOffer(ImageControl& control, const ClipboardSelector& clipboard, UINT format, bool delayed) {
    if (delayed) clipboard.SetDelayed(format);
    else PlaceRendered(control, clipboard, format);
}

void PlacePicture(ImageControl& control, const ClipboardSelector& clipboard, bool delayed) {
    const std::uint32_t pictureFormat = PictureClipFormat(control);
    // This block is rendered even for a delayed copy, since RenderFormat does not answer requests
    // for it. The native format follows ahead of the general ones, and a reader that takes the
    // first format it can use meets them in that order.
    if (OwnedClipData block = RenderICFormat(control, pictureFormat)) clipboard.SetData(std::move(block));
    if (const UINT native = NativeOffer(control)) PlaceOffer(control, clipboard, native, delayed);
    for (UINT format : GeneralOfferOrder(pictureFormat).formats) PlaceOffer(control, clipboard, format, delayed);
}

void OpenOrThrow(const OpenClipboardScope& open) {
    if (!open.is_open()) ThrowError(codes::ClipboardOpenFailure);
}

bool OwnsClipboard(const ImageControl& control, const ClipboardSelector& clipboard) noexcept {
    return control.window && clipboard.GetOwner() == control.window;
}

} // namespace

bool UsesInternalClipboard(const ImageControl& control) noexcept {
    return (control.styleFlags & style::InternalClipboard) != 0;
}

void CopyToClipboard(ImageControl& control, bool delayed, UINT extraFormat, HGLOBAL extraData) {
    const bool extra = extraFormat != 0 && extraData != nullptr;
    const bool picture = HoldsImage(control.image);
    if (!extra && !picture) {
        control.extraClipFormat = 0;
        return;
    }
    const ClipboardSelector clipboard(UsesInternalClipboard(control));
    const OpenClipboardScope open(clipboard, control.window);
    OpenOrThrow(open);
    // Emptying makes the opening window the owner and sends WM_DESTROYCLIPBOARD to the previous
    // one. That may be this same control, whose handler clears offersDelayed, so the flag is set
    // only after the new offers are placed.
    clipboard.Empty();
    control.offersDelayed = false;
    control.extraClipFormat = 0;
    if (picture) {
        PlacePicture(control, clipboard, delayed);
        control.offersDelayed = delayed;
    }
    // The host keeps its own block, as a copy is placed. The format is remembered only once the
    // clipboard has accepted it.
    if (extra && PlaceExtra(clipboard, extraFormat, CopyOfGlobal(extraData))) control.extraClipFormat = extraFormat;
}

void RenderFormat(ImageControl& control, UINT format) {
    // The "IC Format" block and the extra data are placed with their contents, so there is nothing
    // to render for them.
    if (format == 0 || format == RegisteredId(RegisteredFormat::ICFormat) || format == control.extraClipFormat) return;
    bool rendered = false;
    OwnedClipData data = RenderOffer(control, format, rendered);
    if (!rendered) return;
    // No open here: during WM_RENDERFORMAT the program that asks for the data already holds the
    // clipboard open, and the owner just sets the data.
    const ClipboardSelector clipboard(UsesInternalClipboard(control));
    // Releasing the handle leaves the size unchanged, so the order in which the arguments are
    // evaluated does not matter.
    clipboard.SetData(OwnedClipData(format, data.release(), data.size()));
}

void RenderAllFormats(ImageControl& control) {
    const ClipboardSelector clipboard(UsesInternalClipboard(control));
    // The extra format is forgotten when another window has taken the clipboard over or the data
    // is gone; otherwise foreign data could be carried over as this control's.
    if (control.extraClipFormat != 0 &&
        !(OwnsClipboard(control, clipboard) && clipboard.IsFormatAvailable(control.extraClipFormat)))
        control.extraClipFormat = 0;
    if (!HoldsImage(control.image)) return;
    const OpenClipboardScope open(clipboard, control.window);
    OpenOrThrow(open);
    HGLOBAL extra = nullptr;
    if (control.extraClipFormat != 0) {
        // The copy has to come before the clipboard is emptied, which frees the handles it holds.
        extra = CopyOfGlobal(clipboard.GetData(control.extraClipFormat).data);
        if (!extra) control.extraClipFormat = 0;
    }
    clipboard.Empty();
    control.offersDelayed = false;
    if (extra) PlaceExtra(clipboard, control.extraClipFormat, extra);
    PlacePicture(control, clipboard, false);
}

void WithdrawOffers(ImageControl& control, bool internal) noexcept {
    control.offersDelayed = false;
    const ClipboardSelector clipboard(internal);
    if (!OwnsClipboard(control, clipboard)) {
        control.extraClipFormat = 0;
        return;
    }
    if (control.extraClipFormat != 0 && clipboard.IsFormatAvailable(control.extraClipFormat)) {
        // Opening with the control's window keeps it the owner after emptying, which the system
        // clipboard needs to accept the extra data again. If opening fails, the code below drops
        // the extra format too.
        const OpenClipboardScope open(clipboard, control.window);
        if (open.is_open()) {
            HGLOBAL extra = CopyOfGlobal(clipboard.GetData(control.extraClipFormat).data);
            if (!extra) control.extraClipFormat = 0;
            clipboard.Empty();
            if (extra) PlaceExtra(clipboard, control.extraClipFormat, extra);
            return;
        }
    }
    control.extraClipFormat = 0;
    if (internal) {
        TheInternalClipboard().Clear();
        return;
    }
    // A clipboard that this call opened is closed again, also when it could not be emptied.
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

void KeepOffersOfPicture(ImageControl& control) noexcept {
    if (!control.offersDelayed) return;
    const ClipboardSelector clipboard(UsesInternalClipboard(control));
    if (!OwnsClipboard(control, clipboard)) {
        control.offersDelayed = false;
        return;
    }
    GuardedHandler(control, codes::RenderMemory, codes::RenderFailure, 0, [&] {
        RenderAllFormats(control);
        return 0;
    });
    control.offersDelayed = false;
}

void ReleaseClipboardOnDestroy(ImageControl& control) noexcept {
    InternalClipboard& internal = TheInternalClipboard();
    if (UsesInternalClipboard(control)) internal.OwnerDestroyed(control.window);
    else if (internal.GetOwner() == control.window) internal.Clear();
}

LRESULT OnCut(ImageControl& control, WPARAM, LPARAM) {
    GuardedHandler(control, codes::CopyMemory, codes::CopyFailure, 0, [&] {
        CopyToClipboard(control, false, 0, nullptr);
        return 0;
    });
    // A copy that failed may have left earlier delayed offers of this picture behind.
    KeepOffersOfPicture(control);
    EmptyImage(control);
    return 0;
}

LRESULT OnCopy(ImageControl& control, WPARAM, LPARAM) {
    GuardedHandler(control, codes::CopyMemory, codes::CopyFailure, 0, [&] {
        CopyToClipboard(control, true, 0, nullptr);
        return 0;
    });
    return 0;
}

LRESULT OnCopyWithFormat(ImageControl& control, WPARAM format, LPARAM data) {
    return GuardedHandler(control, codes::CopyMemory, codes::CopyFailure, LRESULT{0}, [&] {
        CopyToClipboard(control, true, static_cast<UINT>(format), reinterpret_cast<HGLOBAL>(data));
        return LRESULT{1};
    });
}

LRESULT OnRenderFormat(ImageControl& control, WPARAM format, LPARAM) {
    GuardedHandler(control, codes::RenderMemory, codes::RenderFailure, 0, [&] {
        RenderFormat(control, static_cast<UINT>(format));
        return 0;
    });
    return 0;
}

LRESULT OnRenderAllFormats(ImageControl& control, WPARAM, LPARAM) {
    GuardedHandler(control, codes::RenderMemory, codes::RenderFailure, 0, [&] {
        RenderAllFormats(control);
        return 0;
    });
    return 0;
}

LRESULT OnDestroyClipboard(ImageControl& control, WPARAM, LPARAM) {
    // The offers are gone, so a later change of the picture has nothing left to render.
    control.offersDelayed = false;
    return 0;
}

} // namespace wk::qzic
