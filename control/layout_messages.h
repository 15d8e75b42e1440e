#pragma once
// Messages of layout, zoom and DPI: the control follows moves and resizes of its window back
// into its logical rectangle (at 100 % zoom), moves and sizes its window for a new zoom, scales
// it for a new DPI, and answers the size and scale queries.
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnSize(ImageControl& control, WPARAM, LPARAM);
LRESULT OnMove(ImageControl& control, WPARAM, LPARAM);
LRESULT OnGetMinMaxInfo(ImageControl& control, WPARAM, LPARAM info);
LRESULT OnDpiChangedBeforeParent(ImageControl& control, WPARAM, LPARAM);
LRESULT OnSizeQuery(ImageControl& control, WPARAM displaySize, LPARAM);            // 1129
LRESULT OnSetScaleMode(ImageControl& control, WPARAM mode, LPARAM percentages);    // 1130
LRESULT OnScaleQuery(ImageControl& control, WPARAM, LPARAM);                       // 1131
LRESULT OnSetZoom(ImageControl& control, WPARAM zoom, LPARAM);                     // 2030
LRESULT OnGetZoom(ImageControl& control, WPARAM, LPARAM);                          // 2038
LRESULT OnGetDpiOverride(ImageControl& control, WPARAM, LPARAM);                   // 2138
LRESULT OnSetDpiOverride(ImageControl& control, WPARAM dpi, LPARAM);               // 2139

// The scale percentages (x, y) that message 1131 answers with; a failure is reported as that
// message's and gives 0, 0.
SIZE DisplayScale(ImageControl& control);

} // namespace wk::qzic
