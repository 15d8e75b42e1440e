#pragma once
// A top-level window holding one image control, and loading a file into the control through
// the public load request.
#include <windows.h>

#include <string>

namespace icview {

class HostWindow {
public:
    // Hidden until Show; the control fills the client area.
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND frame() const { return frame_; }
    HWND control() const { return control_; }
    explicit operator bool() const { return frame_ && control_; }

    // Loads the file through ICM_LOAD and shows its page `page` (1-based); the error code read
    // back on failure (0 on success).
    DWORD Load(const std::wstring& path, int page = 1);
    // The control's display size (ICM_GETSIZE), at least 1 × 1.
    SIZE DisplaySize() const;
    // Makes the client area, and with it the control, this size.
    void SetClientSize(SIZE size);

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);
    HWND frame_ = nullptr;
    HWND control_ = nullptr;
};

} // namespace icview
