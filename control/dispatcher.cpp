/*
 * Finds a message's handler by binary search, with DefWindowProcW as the fallback, then announces
 * accessibility changes through the window handle alone.
 */
#include "control/dispatcher.h"

#include "control/accessible_object.h"
#include "control/image_control.h"
#include "control/message_table.h"

#include <algorithm>

namespace wk::qzic {

namespace {

LRESULT Route(ImageControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto table = MessageTable();
    // The table must be sorted by message number. For a number without an entry the search stops
    // at the next higher one, hence the equality test.
    const auto route = std::lower_bound(table.begin(), table.end(), message,
                                        [](const MessageRoute& r, UINT m) { return r.message < m; });
    if (route != table.end() && route->message == message) return route->handler(control, wParam, lParam);
    return ::DefWindowProcW(control.window, message, wParam, lParam);
}

} // namespace

LRESULT Dispatch(ImageControl& control, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = control.window; // the message may have destroyed the control
    const LRESULT result = Route(control, message, wParam, lParam);
    AnnounceAccessibleChanges(window, message);
    return result;
}

} // namespace wk::qzic
