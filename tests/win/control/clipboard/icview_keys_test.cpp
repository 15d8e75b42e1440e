// The demo host's editing keys, through its own message loop and the control's key handling:
// icview runs as a process of its own, and this test types into its control and reads the name
// the viewer gives it, as a screen reader does.
#include <gtest/gtest.h>

#include "tests/win/control/clipboard/clip_fixture.h"

#include <oleacc.h>

#include <string>

namespace wk::qzic::test {

namespace {

std::wstring Widen(const char* text) {
    const std::string s(text);
    return std::wstring(s.begin(), s.end());
}

struct Found {
    DWORD process;
    HWND control;
};

BOOL CALLBACK FindControl(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<Found*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != found->process) return TRUE;
    found->control = ::FindWindowExW(window, nullptr, IC_CLASS_NAME, nullptr);
    return found->control ? FALSE : TRUE;
}

// Keeps this thread's messages moving while the other process works.
void Wait(DWORD milliseconds) {
    const DWORD until = ::GetTickCount() + milliseconds;
    while (::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(10);
    }
}

class IcviewKeys : public ClipboardTest {
protected:
    void TearDown() override {
        if (process_.hProcess) {
            if (::WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_.hProcess, 1);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        ClipboardTest::TearDown();
    }
    HWND Start(const wchar_t* picture) {
        std::wstring line = L"\"" + Widen(QZIC_ICVIEW) + L"\" \"" + ClipCorpusPath(picture) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            return nullptr;
        Found found{process_.dwProcessId, nullptr};
        for (int i = 0; i < 500 && !found.control; ++i) {
            Wait(10);
            ::EnumWindows(FindControl, reinterpret_cast<LPARAM>(&found));
        }
        thread_ = ::GetWindowThreadProcessId(found.control, nullptr);
        return found.control;
    }
    // A key as the viewer's thread sees it: its key state is shared with this thread until the
    // viewer has done what the key asks (`done`), or two seconds have passed.
    template <typename Done>
    bool Type(HWND control, WPARAM key, bool ctrl, Done done) {
        if (!::AttachThreadInput(::GetCurrentThreadId(), thread_, TRUE)) return false;
        BYTE keys[256] = {};
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::PostMessageW(control, WM_KEYDOWN, key, 0);
        bool seen = false;
        for (int i = 0; i < 200 && !(seen = done()); ++i) Wait(10);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        ::AttachThreadInput(::GetCurrentThreadId(), thread_, FALSE);
        return seen;
    }
    // The control's name as a screen reader reads it from this process.
    static std::wstring AccessibleName(HWND control) {
        const HRESULT com = ::CoInitialize(nullptr);
        std::wstring name = L"(no object)";
        IAccessible* object = nullptr;
        if (SUCCEEDED(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&object)))) {
            VARIANT self;
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR text = nullptr;
            object->get_accName(self, &text);
            name = text ? text : L"";
            ::SysFreeString(text);
            object->Release();
        }
        if (SUCCEEDED(com)) ::CoUninitialize();
        return name;
    }
    // Waits up to two seconds for the viewer to name its control `name`.
    static bool NamedAs(HWND control, const std::wstring& name) {
        for (int i = 0; i < 200; ++i) {
            if (AccessibleName(control) == name) return true;
            Wait(10);
        }
        return false;
    }
    static std::uint32_t Size(HWND control) {
        return static_cast<std::uint32_t>(::SendMessageW(control, ICM_GETSIZE, 0, 0));
    }
    PROCESS_INFORMATION process_{};
    DWORD thread_ = 0;
};

TEST_F(IcviewKeys, CopyDeleteAndPasteThroughTheViewer) {
    const HWND control = Start(L"picture.png");
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(Size(control), 12u | (8u << 16));
    EXPECT_TRUE(NamedAs(control, L"picture.png")) << "the viewer names its control after the file";

    const std::uint32_t natural = 12u | (8u << 16);
    EXPECT_TRUE(Type(control, 'C', true, [] { return ::IsClipboardFormatAvailable(Registered(L"PNG")) != FALSE; }));
    EXPECT_TRUE(Type(control, VK_DELETE, false, [&] { return Size(control) == 0; })) << "Delete empties the picture";
    EXPECT_TRUE(NamedAs(control, L"")) << "and the name goes with it";
    // What was copied is still there although its picture went.
    EXPECT_EQ(PeerRead().data[Registered(L"PNG")], ClipCorpus(L"picture.png"));
    EXPECT_TRUE(Type(control, 'V', true, [&] { return Size(control) == natural; })) << "Ctrl+V brings it back";
    EXPECT_TRUE(NamedAs(control, L"Pasted picture"));
    ::PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 0);
}

} // namespace

} // namespace wk::qzic::test
