#pragma once
// The process-wide clipboard that controls with the internal clipboard option use in place of
// the system's: one opener at a time, an owner, formats in placement order, delayed rendering
// by WM_RENDERFORMAT and WM_RENDERALLFORMATS sent to the owner, and WM_DESTROYCLIPBOARD to an
// owner that loses its place. Every operation runs on the thread of the controls' windows and
// reports failure by its result; none throws.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace wk::qzic {

namespace clipboard {

// One entry; its data (null while delayed) is freed by its format when the last reference goes.
struct ClipItem {
    UINT format = 0;
    HANDLE data = nullptr;
    std::uint64_t size = 0; // bytes of a global block when the placer knew them, else 0

    ClipItem(UINT f, HANDLE d, std::uint64_t s) noexcept : format(f), data(d), size(s) {}
    ~ClipItem();
    ClipItem(const ClipItem&) = delete;
    ClipItem& operator=(const ClipItem&) = delete;
};

} // namespace clipboard

struct ClipDataView {
    HANDLE data = nullptr;
    std::uint64_t size = 0; // 0: not known, take GlobalSize
};

class InternalClipboard {
public:
    InternalClipboard() = default;
    InternalClipboard(const InternalClipboard&) = delete;
    InternalClipboard& operator=(const InternalClipboard&) = delete;

    // Fails when already open, or for a window that is not null and not alive.
    bool Open(HWND window) noexcept;
    // Fails when not open; runs a clear that was asked for while open.
    bool Close() noexcept;
    // Drops every entry; the opener becomes the owner, and a previous owner that still exists
    // receives WM_DESTROYCLIPBOARD.
    bool Empty() noexcept;
    // Takes `data` on success (null data places a delayed entry) and returns it; null on failure,
    // when `data` still belongs to the caller.
    HANDLE SetData(UINT format, HANDLE data, std::uint64_t size) noexcept;
    // The entry's data, rendered by the owner first when delayed; null when there is none.
    ClipDataView GetData(UINT format) noexcept;
    UINT EnumFormats(UINT previous) const noexcept;
    bool IsFormatAvailable(UINT format) const noexcept;
    HWND GetOwner() const noexcept { return owner_; }
    bool IsOpen() const noexcept { return isOpen_; }
    // Empties it now, or at the next Close while it is open.
    void Clear() noexcept;
    // A control that used it is being destroyed: its delayed entries are rendered or dropped.
    void OwnerDestroyed(HWND window) noexcept;

private:
    using Entry = std::shared_ptr<clipboard::ClipItem>;
    bool ValidateOwner() noexcept;
    void DropDelayed() noexcept;
    Entry Find(UINT format) const noexcept;
    void Remove(const Entry& entry) noexcept;
    // Sends `message` to the owner as a render request; false when the request failed.
    bool Request(UINT message, WPARAM format) noexcept;

    std::vector<Entry> entries_;
    HWND opener_ = nullptr;
    HWND owner_ = nullptr;
    HWND renderTarget_ = nullptr;
    bool isOpen_ = false;
    bool clearPending_ = false;
};

// Made at attach (false when it cannot be allocated), released at detach.
bool CreateInternalClipboard() noexcept;
void DestroyInternalClipboard() noexcept;
// The one clipboard of the process; valid between attach and detach.
InternalClipboard& TheInternalClipboard() noexcept;

} // namespace wk::qzic
