#pragma once
// The editing keys and the left-button clicks: keys become clipboard commands that the control
// carries out itself or hands to its parent; clicks are reported to the parent.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

struct KeyState {
    bool ctrl = false;
    bool shift = false;
};

// The command message of a key: WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR, or WM_NULL for none.
// Ctrl is tested before Shift; Alt is not looked at.
UINT KeyCommand(WPARAM virtualKey, KeyState modifiers) noexcept;

LRESULT OnKeyDown(ImageControl& control, WPARAM virtualKey, LPARAM);
LRESULT OnLButtonDown(ImageControl& control, WPARAM, LPARAM);
LRESULT OnLButtonDblClk(ImageControl& control, WPARAM, LPARAM);

} // namespace wk::qzic
