#pragma once
// Reporting failures to the host: the process-wide error slot, the parent notifications and
// the three-clause handler that every host-facing operation wraps its work in.
#include "base/exception.h"
#include "include/qz34_ic.h"

#include <windows.h>

#include <cstdint>
#include <new>

namespace wk::qzic {

class ImageControl;

// WM_COMMAND notification codes sent or posted to the parent.
enum class Notification : std::uint16_t {
    ButtonDown = ICN_LBUTTONDOWN,
    DoubleClick = ICN_LBUTTONDBLCLK,
    Error = ICN_ERROR,
    ImageCut = ICN_CUT,
    ImagePasted = ICN_PASTED,
    ImageCutting = ICN_CUTTING,
    PageChanged = ICN_PAGECHANGED,
};

void Notify(HWND window, Notification code);
void PostNotify(HWND window, Notification code);

// Records the code (when the slot is free) and sends 0x702 to the parent. A decoding failure
// of the current image is reported once (state bits 0x200000 and 0x400000).
void ReportError(ImageControl& control, std::uint32_t code);
// The same for a window without a usable control object.
void ReportWindowError(HWND window, std::uint32_t code);

// Empties the slot and hands out its code without the category byte.
std::uint32_t TakeErrorCode() noexcept;
// Clears the slot; used when the library is attached again.
void ClearErrorSlot() noexcept;

// The code of the exception being handled: its own for wk::exception, `memoryCode` for memory
// exhaustion, `failureCode` for a ResourceFailure and anything else. Call only inside a catch block.
std::uint32_t CurrentExceptionCode(std::uint32_t memoryCode, std::uint32_t failureCode) noexcept;

// Runs `work` under the handler convention; a failure is reported for `control` and gives
// `failureResult`. A caught code of 0 counts as success and gives `failureResult` too, since
// the work did not finish.
template <typename Result, typename Work>
Result GuardedHandler(ImageControl& control, std::uint32_t memoryCode, std::uint32_t failureCode, Result failureResult,
               Work&& work) {
    try {
        return work();
    } catch (...) {
        ReportError(control, CurrentExceptionCode(memoryCode, failureCode));
        return failureResult;
    }
}

} // namespace wk::qzic
