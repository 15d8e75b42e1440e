#include "control/image_control.h"

#include "control/instance_pool.h"

namespace wk::qzic {

ImageControl::ImageControl(HWND ownWindow) : window(ownWindow), instanceId(InstancePool::Take()) {}

ImageControl::~ImageControl() { InstancePool::Give(instanceId); }

ImageControl* ControlOf(HWND window) noexcept {
    return reinterpret_cast<ImageControl*>(::GetWindowLongPtrW(window, 0));
}

} // namespace wk::qzic
