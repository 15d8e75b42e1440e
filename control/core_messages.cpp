#include "control/core_messages.h"

#include "control/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"

namespace wk::qzic {

LRESULT OnReservedMessage(ImageControl& control, WPARAM, LPARAM) {
    ReportError(control, codes::NotSupported);
    return 0;
}

LRESULT OnGetStyle(ImageControl& control, WPARAM, LPARAM) { return static_cast<LRESULT>(control.styleFlags); }

} // namespace wk::qzic
