#pragma once
// Copy and cut with delayed rendering, the answers to the clipboard's render requests, and what
// happens to a control's offers when its picture or its clipboard option changes.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;


// Whether the control uses the internal clipboard (style 0x2000).
bool UsesInternalClipboard(const ImageControl& control) noexcept;

// The copy behind WM_COPY, WM_CUT and 1136. Throws; the handlers report.
void CopyToClipboard(ImageControl& control, bool delayed, UINT extraFormat, HGLOBAL extraData);
void RenderFormat(ImageControl& control, UINT format);
void RenderAllFormats(ImageControl& control);
// Removes the control's picture offers from the clipboard it uses (`internal`), keeping the
// host's extra format. Never throws.
void WithdrawOffers(ImageControl& control, bool internal) noexcept;

// Called before anything replaces or empties the picture: delayed offers that the control
// still owns are rendered first, so that the clipboard keeps what was copied. A failure is
// reported as a render failure and does not stop the change.
void KeepOffersOfPicture(ImageControl& control) noexcept;

// The clipboard step of WM_DESTROY, before the control object goes.
void ReleaseClipboardOnDestroy(ImageControl& control) noexcept;

LRESULT OnCut(ImageControl& control, WPARAM, LPARAM);
LRESULT OnCopy(ImageControl& control, WPARAM, LPARAM);
LRESULT OnCopyWithFormat(ImageControl& control, WPARAM format, LPARAM data); // 1136
LRESULT OnRenderFormat(ImageControl& control, WPARAM format, LPARAM);
LRESULT OnRenderAllFormats(ImageControl& control, WPARAM, LPARAM);
LRESULT OnDestroyClipboard(ImageControl& control, WPARAM, LPARAM);

} // namespace wk::qzic
