/*
 * Translates keys into clipboard commands or page changes, which travel as messages to the
 * control's own window, or to the parent when forwardEditKeys is set. OnKeyDown gets the command
 * from KeyCommand and surrounds cuts and pastes with notifications; clicks are only posted as
 * notifications.
 */
#include "control/keyboard.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"

namespace wk::qzic {

namespace {

// The sign bit of the state means down; the toggle bit in the low end does not affect the test.
bool IsDown(int key) noexcept { return ::GetKeyState(key) < 0; }

} // namespace

UINT KeyCommand(WPARAM key, KeyState modifiers) noexcept {
    switch (key) {
    case VK_INSERT:
        if (modifiers.ctrl) return WM_COPY;
        return modifiers.shift ? WM_PASTE : WM_NULL;
    // Ctrl plays no part here: Ctrl+Delete clears, Ctrl+Shift+Delete cuts.
    case VK_DELETE: return modifiers.shift ? WM_CUT : WM_CLEAR;
    case 'C': return modifiers.ctrl ? WM_COPY : WM_NULL;
    case 'V': return modifiers.ctrl ? WM_PASTE : WM_NULL;
    case 'X': return modifiers.ctrl ? WM_CUT : WM_NULL;
    default: return WM_NULL;
    }
}

LRESULT OnKeyDown(ImageControl& control, WPARAM key, LPARAM) {
    if (!(control.styleFlags & style::KeyboardOn)) return 0;
    // The parent may destroy the control while it handles a notification sent here: nothing of
    // the object is touched after such a call unless the window still has it.
    const HWND window = control.window;
    const HWND parent = ::GetParent(window);
    if (control.pageKeys && (key == VK_PRIOR || key == VK_NEXT)) {
        // At either end the key does nothing: there is no page to go to, and nothing to report.
        const auto shown = static_cast<std::uint32_t>(::SendMessageW(window, ICM_GETPAGE, 0, 0));
        const auto count = static_cast<std::uint32_t>(::SendMessageW(window, ICM_GETPAGECOUNT, 0, 0));
        if (key == VK_PRIOR && shown > 0) ::SendMessageW(window, ICM_SELECTPAGE, shown - 1, 0);
        // Pages count from 0: with 3 pages and page 2 shown, 2 + 1 < 3 fails. The test shown > 0
        // above keeps shown - 1 from wrapping.
        if (key == VK_NEXT && shown + 1 < count) ::SendMessageW(window, ICM_SELECTPAGE, shown + 1, 0);
        return 0;
    }
    GuardedHandler(control, codes::KeyMemory, codes::KeyFailure, 0, [&] {
        const UINT command = KeyCommand(key, {IsDown(VK_CONTROL), IsDown(VK_SHIFT)});
        if (control.forwardEditKeys) {
            ::SendMessageW(parent, command, 0, 0);
            return 0;
        }
        switch (command) {
        case WM_CUT:
        case WM_CLEAR:
            // Sent, not posted, so the parent handles it before the picture goes. ImageCut is
            // posted once the command has run.
            Notify(window, Notification::ImageCutting);
            if (!ControlOf(window)) return 0;
            ::SendMessageW(window, command, 0, 0);
            PostNotify(window, Notification::ImageCut);
            break;
        case WM_COPY: ::SendMessageW(window, WM_COPY, 0, 0); break;
        case WM_PASTE:
            // Cleared first, so that the bit found after WM_PASTE belongs to this paste. ControlOf
            // is asked before the bit is read, as the control may be gone by then.
            control.stateFlags &= ~state::LastPasteNew;
            ::SendMessageW(window, WM_PASTE, 0, 0);
            if (ControlOf(window) && (control.stateFlags & state::LastPasteNew)) PostNotify(window, Notification::ImagePasted);
            break;
        default: break;
        }
        return 0;
    });
    return 0;
}

LRESULT OnLButtonDown(ImageControl& control, WPARAM, LPARAM) {
    PostNotify(control.window, Notification::ButtonDown);
    return 0;
}

LRESULT OnLButtonDblClk(ImageControl& control, WPARAM, LPARAM) {
    PostNotify(control.window, Notification::DoubleClick);
    return 0;
}

} // namespace wk::qzic
