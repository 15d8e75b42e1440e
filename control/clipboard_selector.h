#pragma once
// The one way the copy and paste code reaches a clipboard: the system clipboard, or the
// process's InternalClipboard when the control's clipboard option says so.
#include "control/clip_data.h"
#include "control/internal_clipboard.h"

#include <windows.h>

namespace wk::qzic {

class ClipboardSelector {
public:
    explicit ClipboardSelector(bool internal) noexcept : internal_(internal) {}

    bool internal() const noexcept { return internal_; }
    bool Open(HWND window) const noexcept;
    bool Close() const noexcept;
    bool Empty() const noexcept;
    // Places the data (none: a delayed offer). The clipboard takes the handle on success; on
    // failure it is freed here. False on failure; a delayed offer always gives true.
    bool SetData(OwnedClipData data) const noexcept;
    bool SetDelayed(UINT format) const noexcept { return SetData(OwnedClipData(format, nullptr)); }
    // The system clipboard never knows the size (0).
    ClipDataView GetData(UINT format) const noexcept;
    UINT EnumFormats(UINT previous) const noexcept;
    bool IsFormatAvailable(UINT format) const noexcept;
    HWND GetOwner() const noexcept;

private:
    bool internal_;
};

// Opens a clipboard for the scope and closes it again. Open failure is the caller's to judge.
class OpenClipboardScope {
public:
    OpenClipboardScope(const ClipboardSelector& clipboard, HWND window) noexcept
        : clipboard_(clipboard), open_(clipboard.Open(window)) {}
    ~OpenClipboardScope() { Close(); }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool is_open() const noexcept { return open_; }
    void Close() noexcept {
        if (open_) clipboard_.Close();
        open_ = false;
    }

private:
    const ClipboardSelector& clipboard_;
    bool open_;
};

} // namespace wk::qzic
