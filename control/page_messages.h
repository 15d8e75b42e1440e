#pragma once
// The page messages: how many pages the picture has, which one is shown, and showing another.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnGetPageCount(ImageControl& control, WPARAM, LPARAM);
LRESULT OnGetPage(ImageControl& control, WPARAM, LPARAM);
// wParam is the zero-based page. 1 when it is shown (also when it already was), 0 after a
// reported failure, with the page shown before still shown.
LRESULT OnSelectPage(ImageControl& control, WPARAM page, LPARAM);

} // namespace wk::qzic
