#pragma once
// The control object behind a window of the class, for tests that link qz34_ic.dll and so cannot
// call ControlOf: the one place the tests know where the library keeps it.
#include <windows.h>

namespace wk::qzic {
class ImageControl;
}

namespace wk::qzic::test {

// Null before WM_CREATE and after WM_DESTROY.
ImageControl* ControlObjectOf(HWND window) noexcept;

} // namespace wk::qzic::test
