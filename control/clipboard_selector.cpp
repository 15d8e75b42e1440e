/*
 * Forwards each clipboard operation either to the process's internal clipboard or to the matching
 * Win32 call, chosen once by the flag given at construction. Callers open, work and close through
 * the same selector, so one sequence never mixes the two clipboards.
 */
#include "control/clipboard_selector.h"

namespace wk::qzic {

bool ClipboardSelector::Open(HWND window) const noexcept {
    return internal_ ? TheInternalClipboard().Open(window) : ::OpenClipboard(window) != FALSE;
}

bool ClipboardSelector::Close() const noexcept {
    return internal_ ? TheInternalClipboard().Close() : ::CloseClipboard() != FALSE;
}

bool ClipboardSelector::Empty() const noexcept {
    return internal_ ? TheInternalClipboard().Empty() : ::EmptyClipboard() != FALSE;
}

// Ownership moves only on success: release() stops the destructor from freeing a handle the
// clipboard now owns, while the early false leaves it to be freed on return. A delayed offer has
// no handle to pass on, so it skips both steps.
bool ClipboardSelector::SetData(OwnedClipData data) const noexcept {
    const HANDLE placed = internal_ ? TheInternalClipboard().SetData(data.format(), data.get(), data.size())
                                    : ::SetClipboardData(data.format(), data.get());
    // Both clipboards answer a delayed placement with null, success or not.
    if (!data) return true;
    if (!placed) return false;
    data.release();
    return true;
}

ClipDataView ClipboardSelector::GetData(UINT format) const noexcept {
    if (internal_) return TheInternalClipboard().GetData(format);
    return {::GetClipboardData(format), 0};
}

UINT ClipboardSelector::EnumFormats(UINT previous) const noexcept {
    return internal_ ? TheInternalClipboard().EnumFormats(previous) : ::EnumClipboardFormats(previous);
}

bool ClipboardSelector::IsFormatAvailable(UINT format) const noexcept {
    return internal_ ? TheInternalClipboard().IsFormatAvailable(format) : ::IsClipboardFormatAvailable(format) != FALSE;
}

HWND ClipboardSelector::GetOwner() const noexcept {
    return internal_ ? TheInternalClipboard().GetOwner() : ::GetClipboardOwner();
}

} // namespace wk::qzic
