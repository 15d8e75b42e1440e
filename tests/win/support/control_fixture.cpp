/*
 * Creates the parent window and records each WM_COMMAND that carries a control handle. The window
 * procedure finds its ParentWindow through the pointer passed at creation, and tells posted from
 * sent notifications by comparing them with the message that PumpMessages is dispatching.
 */
#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {

namespace {
constexpr wchar_t ParentClass[] = L"QzicTestParent";

// The posted message PumpMessages is dispatching: a WM_COMMAND that is not it was sent.
const MSG* dispatching = nullptr;

void RegisterParentClass(WNDPROC procedure) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = ParentClass;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A failed registration leaves the flag false, so the next window tries again.
    registered = ::RegisterClassExW(&wc) != 0;
}
} // namespace

ParentWindow::ParentWindow() {
    RegisterParentClass(&ParentWindow::Procedure);
    window_ = ::CreateWindowExW(0, ParentClass, L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
}

ParentWindow::~ParentWindow() {
    if (window_) ::DestroyWindow(window_);
    PumpMessages();
}

std::vector<Notice> ParentWindow::NoticesWith(std::uint16_t code) const {
    std::vector<Notice> matching;
    for (const Notice& n : notices_)
        if (n.code == code) matching.push_back(n);
    return matching;
}

LRESULT CALLBACK ParentWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find a null pointer and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<ParentWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ParentWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COMMAND && self && lParam) {
        // A command sent while, say, a posted mouse message is being handled differs from it in
        // these fields and so counts as sent.
        const bool sent = !(dispatching && dispatching->hwnd == window && dispatching->message == message &&
                            dispatching->wParam == wParam && dispatching->lParam == lParam);
        self->notices_.push_back(
            {reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam), sent});
        return 0;
    }
    // Once the window is gone, the destructor must not destroy its handle a second time.
    if (message == WM_NCDESTROY && self) self->window_ = nullptr;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        dispatching = &msg;
        ::DispatchMessageW(&msg);
        // Cleared so that a command sent outside the pump is not compared with a message that no
        // longer exists.
        dispatching = nullptr;
    }
}

} // namespace wk::qzic::test
