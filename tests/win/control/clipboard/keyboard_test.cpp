// The editing keys and clicks as the parent sees them.
#include <gtest/gtest.h>

#include "tests/win/control/clipboard/clip_fixture.h"

#include <functional>
#include <vector>

namespace wk::qzic::test {

namespace {

// Ctrl and Shift as GetKeyState will report them to the control.
void HoldKeys(bool ctrl, bool shift) {
    // The whole table is read first so that only the two modifiers change. SetKeyboardState acts
    // on the calling thread alone, so the control must belong to this thread.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit, 0x80, marks a key as down.
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// SendMessageW returns after the control has handled the key, so the modifiers can be released
// right away. Left down, they would change the meaning of later presses.
void Press(HWND control, WPARAM key, bool ctrl = false, bool shift = false) {
    HoldKeys(ctrl, shift);
    ::SendMessageW(control, WM_KEYDOWN, key, 0);
    HoldKeys(false, false);
}

// The low word is the number of the picture's format: 0 for an empty control, 6 for the GIF used
// here.
WORD PictureFormat(HWND control) { return LOWORD(::SendMessageW(control, ICM_GETFILTERPOS, 0, 0)); }

// Reduces notices to their codes, in order of arrival, so that one comparison checks both which
// came and in what order.
std::vector<std::uint16_t> Codes(const std::vector<Notice>& notices) {
    std::vector<std::uint16_t> codes;
    for (const Notice& n : notices) codes.push_back(n.code);
    return codes;
}

using Keyboard = ClipboardTest;

TEST_F(Keyboard, DeleteAnnouncesEmptiesAndReports) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.png")), 1);
    // Drops the notices of the load, so that the counts below cover only the key press.
    parent.ClearNotices();
    Press(window, VK_DELETE);
    // Posted notices arrive only when the queue is pumped. ICN_CUTTING is sent and reaches the
    // parent during Press, before the picture goes; ICN_CUT is posted and comes afterwards.
    PumpMessages();
    EXPECT_EQ(PictureFormat(window), 0);
    ASSERT_EQ(parent.notices().size(), 2u);
    EXPECT_EQ(parent.notices()[0].code, ICN_CUTTING);
    EXPECT_TRUE(parent.notices()[0].sent);
    EXPECT_EQ(parent.notices()[1].code, ICN_CUT);
    EXPECT_FALSE(parent.notices()[1].sent);
}

TEST_F(Keyboard, DeleteOnAnEmptyControlStillNotifies) {
    Press(window, VK_DELETE);
    PumpMessages();
    EXPECT_EQ(Codes(parent.notices()), (std::vector<std::uint16_t>{ICN_CUTTING, ICN_CUT}));
}

TEST_F(Keyboard, CtrlCCopiesAndCtrlVPastesIntoAnotherControl) {
    const HWND into = CreateControl(2, RECT{0, 0, 100, 100});
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.gif")), 1);
    Press(window, 'C', true);
    EXPECT_TRUE(::IsClipboardFormatAvailable(Registered(L"GIF")));
    // Leaves out what the copy reported, so that only the paste is judged.
    parent.ClearNotices();
    Press(into, 'V', true);
    PumpMessages();
    EXPECT_EQ(PictureFormat(into), 6);
    EXPECT_EQ(Codes(parent.NoticesWith(ICN_PASTED)), std::vector<std::uint16_t>{ICN_PASTED});
}

TEST_F(Keyboard, CtrlXCutsWithTheNotifications) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.gif")), 1);
    parent.ClearNotices();
    Press(window, 'X', true);
    PumpMessages();
    EXPECT_EQ(PictureFormat(window), 0);
    // This is what sets the cut apart from Delete: the notices are the same two, but the picture
    // is now on the clipboard.
    EXPECT_TRUE(::IsClipboardFormatAvailable(Registered(L"GIF")));
    EXPECT_EQ(Codes(parent.notices()), (std::vector<std::uint16_t>{ICN_CUTTING, ICN_CUT}));
}

TEST_F(Keyboard, ShiftInsertWithNoPictureGivesNoPastedNotice) {
    Press(window, VK_INSERT, false, true);
    PumpMessages();
    EXPECT_TRUE(parent.NoticesWith(ICN_PASTED).empty());
}

TEST_F(Keyboard, DisabledKeyboardDoesNothing) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.gif")), 1);
    ::SendMessageW(window, ICM_SETSTYLE, 0x0400, 0);
    parent.ClearNotices();
    // The same press empties the control in the tests above; with this style set, neither the
    // picture nor the notices change.
    Press(window, VK_DELETE);
    PumpMessages();
    EXPECT_EQ(PictureFormat(window), 6);
    EXPECT_TRUE(parent.notices().empty());
}

TEST_F(Keyboard, DoubleClickPostsButtonDownThenDoubleClick) {
    // The class asks for double clicks, so the second press arrives as WM_LBUTTONDBLCLK.
    EXPECT_TRUE(::GetClassLongPtrW(window, GCL_STYLE) & CS_DBLCLKS);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    // Both notices are posted, so none is there before this. The button release between the two
    // presses adds no notice of its own.
    PumpMessages();
    EXPECT_EQ(Codes(parent.notices()), (std::vector<std::uint16_t>{ICN_LBUTTONDOWN, ICN_LBUTTONDBLCLK}));
    for (const Notice& n : parent.notices()) EXPECT_FALSE(n.sent);
}

// A parent of its own: records every message it gets and may act on the cut announcement.
class ActingParent {
public:
    ActingParent() {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Procedure;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"qzic-acting-parent";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // Without WS_VISIBLE the window stays hidden. Its user data is set after creation, so
        // earlier messages are not recorded.
        window_ = ::CreateWindowExW(0, L"qzic-acting-parent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ActingParent() { ::DestroyWindow(window_); }
    HWND get() const { return window_; }
    std::vector<UINT> messages;  // commands and WM_NULL sent by a forwarding control
    std::vector<WORD> codes;     // WM_COMMAND notification codes
    // Runs inside the handling of WM_COMMAND. For a sent notice the control is still waiting in
    // its own code, so the callback can destroy it at that point.
    std::function<void(WORD code, HWND control)> onCommand;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ActingParent*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && (message == WM_NULL || message == WM_COPY || message == WM_CUT || message == WM_PASTE ||
                     message == WM_CLEAR))
            self->messages.push_back(message);
        // The high word of wParam is the notification code and lParam is the control's window.
        if (self && message == WM_COMMAND) {
            self->codes.push_back(HIWORD(wParam));
            if (self->onCommand) self->onCommand(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_;
};

TEST(KeyboardParent, ParentThatDestroysTheControlOnTheAnnouncementGetsNoCutNotice) {
    ActingParent parent;
    RECT rect{0, 0, 100, 100};
    HWND control = ::CreateImageControl(parent.get(), 1, &rect);
    ASSERT_NE(control, nullptr);
    parent.onCommand = [&](WORD code, HWND from) {
        // The code is tested first because only ICN_CUTTING is sure to find the control alive. The
        // control must notice after the send that its window is gone and post no ICN_CUT.
        if (code == ICN_CUTTING) ::DestroyWindow(from);
    };
    Press(control, VK_DELETE);
    // Gives a posted ICN_CUT the chance to arrive; without it the comparison below would prove
    // nothing.
    PumpMessages();
    EXPECT_FALSE(::IsWindow(control));
    EXPECT_EQ(parent.codes, std::vector<WORD>{ICN_CUTTING});
    ::GetICErrorCode();
}

TEST(KeyboardParent, ForwardingSendsEveryCommandToTheParent) {
    ActingParent parent;
    RECT rect{0, 0, 100, 100};
    ICCreateOptions options{};
    options.style = WS_CHILD;
    options.options = IC_OPTION_FORWARD_EDIT_KEYS;
    HWND control = ::CreateImageControlEx(parent.get(), 1, &rect, &options);
    ASSERT_NE(control, nullptr);
    // With a picture loaded the control could copy, so the empty clipboard below shows that it
    // left the work to the parent.
    ASSERT_EQ(LoadBytes(control, ClipCorpus(L"picture.gif")), 1);
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    Press(control, 'C', true);
    // A key without a command is forwarded too, as WM_NULL.
    Press(control, 'A');
    Press(control, VK_DELETE, false, true);
    // Checked before the queue is pumped, so the commands must have been sent, not posted.
    EXPECT_EQ(parent.messages, (std::vector<UINT>{WM_COPY, WM_NULL, WM_CUT}));
    EXPECT_EQ(::CountClipboardFormats(), 0) << "the control itself copied nothing";
    PumpMessages();
    EXPECT_TRUE(parent.codes.empty());
    ::GetICErrorCode();
}

} // namespace

} // namespace wk::qzic::test
