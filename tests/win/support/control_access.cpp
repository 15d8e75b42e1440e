/*
 * Reads the object pointer from the window's extra bytes at offset 0.
 */
#include "tests/win/support/control_access.h"

namespace wk::qzic::test {

ImageControl* ControlObjectOf(HWND window) noexcept {
    return reinterpret_cast<ImageControl*>(::GetWindowLongPtrW(window, 0));
}

} // namespace wk::qzic::test
