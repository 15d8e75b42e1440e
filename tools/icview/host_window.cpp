/*
 * Builds a frame window around one image control and drives that control by messages. The
 * constructor makes the frame first and the control as its child; if either step fails a handle
 * stays null, so callers test the object before using it. Load, DisplaySize and SetClientSize then
 * talk to the control directly, while the window procedure reacts to resizing and to the control's
 * notifications. The procedure has no pointer to the object and finds the control through its
 * child id.
 */
#include "tools/icview/host_window.h"

#include "include/qz34_ic.h"

namespace icview {

namespace {

constexpr wchar_t FrameClass[] = L"icview frame";
// Ties three places together: the control is created with this id, WM_SIZE looks it up by it, and
// WM_COMMAND uses it to recognise the sender.
constexpr UINT ControlId = 1;

void RegisterFrameClass(WNDPROC procedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be a system colour index plus one, cast to a brush handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = FrameClass;
    ::RegisterClassW(&wc); // a second registration fails harmlessly
}

// Closes the file handle it is given.
class File {
public:
    // Others may read the file while it is open but not write to it. A failed open leaves
    // INVALID_HANDLE_VALUE, not null, and the destructor tests for exactly that.
    explicit File(const std::wstring& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    // A copy would close the same handle twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The control's accessible name (its window text): what a screen reader announces for it.
void NameControl(HWND control, const std::wstring& name) { ::SetWindowTextW(control, name.c_str()); }

} // namespace

HostWindow::HostWindow() {
    RegisterFrameClass(Procedure);
    frame_ = ::CreateWindowExW(0, FrameClass, L"icview", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, 320, 240, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!frame_) return;
    const RECT rect{0, 0, 100, 100};
    // A viewer shows photos as they were taken, upright and in their colours, and turns pages.
    ICCreateOptions options{};
    options.style = WS_CHILD | WS_CLIPSIBLINGS;
    options.options = IC_OPTION_EXIF_ORIENTATION | IC_OPTION_COLOR_PROFILE | IC_OPTION_PAGE_KEYS;
    control_ = ::CreateImageControlEx(frame_, ControlId, &rect, &options);
    if (control_) ::ShowWindow(control_, SW_SHOW);
}

HostWindow::~HostWindow() {
    // Destroying the frame destroys its child windows too, so the control needs no call of its
    // own.
    if (frame_) ::DestroyWindow(frame_);
}

DWORD HostWindow::Load(const std::wstring& path, int page) {
    const File file(path);
    // Read at once, before another API call can replace the error that CreateFileW left.
    if (file.get() == INVALID_HANDLE_VALUE) return ::GetLastError();
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = reinterpret_cast<ULONGLONG>(file.get());
    // SendMessageW returns only when the control has handled the request, so the request and the
    // open file outlive its use of them. For the name, a path without a separator gives npos + 1 =
    // 0 and is used whole.
    if (::SendMessageW(control_, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)) == 1) {
        // A load from a file handle leaves the control without a file name of its own.
        NameControl(control_, path.substr(path.find_last_of(L"\\/") + 1));
        // Pages count from 1 here and from 0 in the message, so page 3 is sent as 2. Page 1 needs
        // no message. If the page is refused, the picture stays loaded and named although an error
        // is returned.
        if (page <= 1 || ::SendMessageW(control_, ICM_SELECTPAGE, static_cast<WPARAM>(page - 1), 0) == 1) return 0;
    }
    const DWORD code = ::GetICErrorCode();
    // 0 means success to the caller, so a failure without a recorded code is given a general one.
    return code != 0 ? code : ERROR_INVALID_DATA;
}

SIZE HostWindow::DisplaySize() const {
    const LRESULT packed = ::SendMessageW(control_, ICM_GETSIZE, 1, 0);
    // The size comes packed, width in the low word and height in the high word. Going through
    // short keeps the sign, so a negative value becomes 1 and not a number near 65535.
    const auto width = static_cast<short>(LOWORD(packed)), height = static_cast<short>(HIWORD(packed));
    return SIZE{width > 0 ? width : 1, height > 0 ? height : 1};
}

void HostWindow::SetClientSize(SIZE size) {
    // The rectangle grows outward from the client size, so left and top turn negative and the
    // differences give the full outer size. The control is also sized directly, because a frame
    // that already has this size gets no WM_SIZE.
    RECT outer{0, 0, size.cx, size.cy};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(frame_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(frame_, GWL_EXSTYLE)));
    ::SetWindowPos(frame_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(control_, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK HostWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // WM_SIZE can arrive while the frame is still being created, before there is a control to
        // find.
        if (HWND control = ::GetDlgItem(window, ControlId))
            ::SetWindowPos(control, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_COMMAND:
        // A keyboard paste or cut replaces what the control was named after.
        if (LOWORD(wParam) == ControlId && HIWORD(wParam) == ICN_PASTED)
            NameControl(reinterpret_cast<HWND>(lParam), L"Pasted picture");
        else if (LOWORD(wParam) == ControlId && HIWORD(wParam) == ICN_CUT)
            NameControl(reinterpret_cast<HWND>(lParam), L"");
        return 0;
    // The default handling would destroy the frame. Here closing only ends the message loop, and
    // both handles stay valid until the HostWindow is destroyed.
    case WM_CLOSE:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace icview
