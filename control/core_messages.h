#pragma once
// Handlers of the control core's own messages: the style word, reserved numbers, resolution,
// format and filter queries, clearing, and the background and frame messages.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ImageControl;

LRESULT OnReservedMessage(ImageControl& control, WPARAM, LPARAM);
LRESULT OnGetStyle(ImageControl& control, WPARAM, LPARAM);
LRESULT OnSetStyle(ImageControl& control, WPARAM request, LPARAM);
LRESULT OnFilterPositions(ImageControl& control, WPARAM, LPARAM);
LRESULT OnGetResolution(ImageControl& control, WPARAM, LPARAM);
LRESULT OnExportFilters(ImageControl& control, WPARAM, LPARAM);
LRESULT OnClear(ImageControl& control, WPARAM, LPARAM);
LRESULT OnEraseBackground(ImageControl& control, WPARAM, LPARAM);
LRESULT OnNcPaint(ImageControl& control, WPARAM wParam, LPARAM lParam);

// styleFlags after applying a 1128 request: one bit of each requested pair is set, the other
// cleared; when both are asked for, the bit of the default word wins.
std::uint32_t ApplyStyleRequest(std::uint32_t style, std::uint32_t request) noexcept;

} // namespace wk::qzic
