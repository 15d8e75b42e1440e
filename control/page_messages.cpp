/*
 * Answers the page queries from the image's state and switches the shown page. OnSelectPage runs
 * its work inside GuardedHandler, with 0 as the result to fall back on.
 */
#include "control/page_messages.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "image/pages.h"

namespace wk::qzic {

LRESULT OnGetPageCount(ImageControl& control, WPARAM, LPARAM) { return PageCount(control.image); }

LRESULT OnGetPage(ImageControl& control, WPARAM, LPARAM) {
    return HoldsImage(control.image) ? control.image.raster().page : 0;
}

LRESULT OnSelectPage(ImageControl& control, WPARAM page, LPARAM) {
    return GuardedHandler(control, codes::SelectPageMemory, codes::SelectPageFailure, LRESULT{0}, [&] {
        // The whole parameter counts: an index past 32 bits is out of range, not another page.
        if (page >= PageCount(control.image)) ThrowError(codes::PageOutOfRange);
        const auto wanted = static_cast<std::uint32_t>(page);
        // Choosing the current page succeeds without a repaint or a notification.
        if (wanted == control.image.raster().page) return LRESULT{1};
        SelectPage(control.image, PictureWindowOf(control), wanted);
        // Reached only when SelectPage did not throw, so a failed switch causes neither repaint
        // nor notification.
        if (::IsWindowVisible(control.window)) ::InvalidateRect(control.window, nullptr, TRUE);
        PostNotify(control.window, Notification::PageChanged);
        return LRESULT{1};
    });
}

} // namespace wk::qzic
