/*
 * Ties an instance number to the control's lifetime, finds the control from its window, resets its
 * picture state and describes its window to the loading code.
 */
#include "control/image_control.h"

#include "control/instance_pool.h"
#include "control/layout_dpi.h"
#include "control/layout_size.h"

namespace wk::qzic {

ImageControl::ImageControl(HWND ownWindow) : window(ownWindow), instanceId(InstancePool::Take()) {}

ImageControl::~ImageControl() { InstancePool::Give(instanceId); }

ImageControl* ControlOf(HWND window) noexcept {
    return reinterpret_cast<ImageControl*>(::GetWindowLongPtrW(window, 0));
}

void EmptyImage(ImageControl& control) {
    EmptyImage(control.image);
    control.pastedSize = {0, 0};
    control.stateFlags &= state::ScaleByPercent | state::FitToRect;
}

// The callbacks hold the control by reference, so the result must not outlive it. Size and
// placeholder flag are fixed now, resolution and layout on each call.
PictureWindow PictureWindowOf(const ImageControl& control) {
    const RECT& r = control.logicalRect;
    return {[&control] { return WindowResolution(control, LOGPIXELSX); },
            {r.right - r.left, r.bottom - r.top}, (control.styleFlags & style::Placeholder) != 0,
            [&control](SIZE pixels, std::uint32_t resolution) { return RasterLayoutSize(control, pixels, resolution); }};
}

} // namespace wk::qzic
