// Creating and destroying controls: the window class, CreateImageControl and CreateImageControlEx,
// the creation parameters a window may be given, and the exports that need no control.
#include "tests/win/support/control_access.h"
#include "tests/win/support/control_fixture.h"

#include "control/image_control.h"
#include "include/qz34_ic.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace wk::qzic::test {
namespace {

// For the case where no object is the expected answer; ObjectOf would throw there.
ImageControl* ObjectOfOrNull(HWND window) { return ControlObjectOf(window); }

// Throwing makes a missing object fail the test with a message instead of a crash. The reference
// is good only while the window exists.
ImageControl& ObjectOf(HWND control) {
    ImageControl* object = ControlObjectOf(control);
    if (!object) throw std::runtime_error("window has no control object");
    return *object;
}

using Lifecycle = ControlTest;

TEST_F(Lifecycle, VersionAndFreeLibrariesNeedNoControl) {
    EXPECT_EQ(ICGetVersion(), 1800);
    EXPECT_EQ(ICFreeAllLibraries(), 1);
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(Lifecycle, ClassIsGlobalWithEightExtraBytes) {
    WNDCLASSEXW wc{sizeof wc};
    // The class is registered under the library's own module, so the query names that module.
    ASSERT_TRUE(::GetClassInfoExW(::GetModuleHandleW(L"qz34_ic.dll"), IC_CLASS_NAME, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS));
    // Eight bytes are room for one 64-bit pointer per window.
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.hbrBackground, nullptr);
}

TEST_F(Lifecycle, CreateImageControlMakesHiddenChildWithIdAndRect) {
    // Right and bottom are edges, not sizes: 85 - 5 gives the width of 80 and 66 - 6 the height of
    // 60 checked below.
    const RECT rc{5, 6, 85, 66};
    HWND control = ::CreateImageControl(parent.get(), 7, &rc);
    ASSERT_NE(control, nullptr);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    // WS_VISIBLE is in the mask but not in the expected value, so the window must be hidden.
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_CLIPSIBLINGS));
    EXPECT_EQ(::GetDlgCtrlID(control), 7);
    EXPECT_EQ(::GetParent(control), parent.get());
    const ImageControl& object = ObjectOf(control);
    EXPECT_EQ(object.logicalRect.left, 5);
    EXPECT_EQ(object.logicalRect.bottom, 66);
    EXPECT_EQ(object.lastWindowPos.x, 5);
    EXPECT_EQ(object.lastWindowSize.cx, 80);
    EXPECT_EQ(object.lastWindowSize.cy, 60);
    EXPECT_EQ(object.styleFlags, 0x5299u);
    EXPECT_EQ(object.zoom, 100);
    EXPECT_EQ(object.forwardEditKeys, 0);
    // Created through the record with the magic, the window's DPI is asked of the system.
    EXPECT_EQ(object.windowDpi, 96);
    RECT client{};
    ::GetClientRect(control, &client);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 60);
}

TEST_F(Lifecycle, CreateExAddsChildStyleAndForwardsOptionBit) {
    const RECT rc{0, 0, 50, 40};
    ICCreateOptions options{};
    // WS_CHILD is not asked for here, yet the finished window has it, so the function adds it.
    options.style = WS_VISIBLE;
    options.options = IC_OPTION_FORWARD_EDIT_KEYS;
    HWND control = ::CreateImageControlEx(parent.get(), 3, &rc, &options);
    ASSERT_NE(control, nullptr);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(ObjectOf(control).forwardEditKeys, 1);
}

TEST_F(Lifecycle, CreateExRejectsMissingArguments) {
    const RECT rc{0, 0, 10, 10};
    ICCreateOptions options{};
    // Not null but names no window, so a plain null check would not catch it.
    HWND notAWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF1234));
    struct Case { HWND parent; const RECT* rect; const ICCreateOptions* options; };
    // One argument is bad in each row and the rest are good, so a refusal can be put down to that
    // argument.
    for (const Case& c : {Case{parent.get(), nullptr, &options}, Case{parent.get(), &rc, nullptr},
                          Case{notAWindow, &rc, &options}, Case{nullptr, &rc, &options}}) {
        EXPECT_EQ(::CreateImageControlEx(c.parent, 1, c.rect, c.options), nullptr);
    }
    // The refused calls must not have left a half-made child under the parent.
    EXPECT_EQ(::FindWindowExW(parent.get(), nullptr, IC_CLASS_NAME, nullptr), nullptr);
    EXPECT_EQ(::CreateImageControl(parent.get(), 1, nullptr), nullptr);
}

// The window is made where the parameter puts the control (the defaults without one), so that
// the WM_SIZE and WM_MOVE of creation leave the record as the parameter set it.
HWND CreateDirect(HWND parent, void* param, RECT at = {0, 0, 100, 100}) {
    // Goes round the exported functions, so the parameter reaches the control's creation handler
    // exactly as given.
    return ::CreateWindowExW(0, IC_CLASS_NAME, L"", WS_CHILD, at.left, at.top, at.right - at.left,
                             at.bottom - at.top, parent, nullptr, nullptr, param);
}

TEST_F(Lifecycle, DirectCreationWithNullParameterKeepsDefaults) {
    HWND control = CreateDirect(parent.get(), nullptr);
    ASSERT_NE(control, nullptr);
    const ImageControl& object = ObjectOf(control);
    EXPECT_EQ(object.logicalRect.left, 0);
    EXPECT_EQ(object.logicalRect.right, 100);
    EXPECT_EQ(object.logicalRect.bottom, 100);
    EXPECT_EQ(object.lastWindowSize.cx, 100);
    EXPECT_EQ(object.lastWindowSize.cy, 100);
    // 0 here, against 96 for a control created through the full record.
    EXPECT_EQ(object.windowDpi, 0);
}

TEST_F(Lifecycle, BareRectParameterSetsOnlyTheGeometry) {
    RECT rect{3, 4, 23, 54};
    HWND control = CreateDirect(parent.get(), &rect, rect);
    ASSERT_NE(control, nullptr);
    const ImageControl& object = ObjectOf(control);
    EXPECT_EQ(object.logicalRect.top, 4);
    EXPECT_EQ(object.logicalRect.right, 23);
    EXPECT_EQ(object.lastWindowPos.x, 3);
    EXPECT_EQ(object.lastWindowPos.y, 4);
    // 23 - 3 gives 20 and 54 - 4 gives 50; the position comes from left and top.
    EXPECT_EQ(object.lastWindowSize.cx, 20);
    EXPECT_EQ(object.lastWindowSize.cy, 50);
    EXPECT_EQ(object.windowDpi, 0);
    EXPECT_EQ(object.forwardEditKeys, 0);
}

// A record that ends right at a page the process cannot read is taken as far as it goes.
TEST_F(Lifecycle, ParameterAtTheEndOfReadableMemoryIsNotReadPast) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    auto* pages = static_cast<std::uint8_t*>(
        ::VirtualAlloc(nullptr, 2 * info.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old;
    // The second page becomes unreadable, so a read of even one byte beyond the record would
    // fault.
    ASSERT_TRUE(::VirtualProtect(pages + info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &old));
    struct Case { std::size_t bytes; LONG expectedRight; };
    // A whole RECT is 16 bytes and is taken, so right is 40. With 12 bytes the bottom field lies
    // on the unreadable page, so the rectangle is not used and right keeps its default of 100.
    for (const Case& c : {Case{sizeof(RECT), 40}, Case{12, 100}}) {
        // Counted back from the page boundary, so the last byte of the record is the last readable
        // one.
        std::uint8_t* at = pages + info.dwPageSize - c.bytes;
        const RECT rect{0, 0, 40, 50};
        std::memcpy(at, &rect, c.bytes);
        HWND control = CreateDirect(parent.get(), at, c.bytes == sizeof(RECT) ? rect : RECT{0, 0, 100, 100});
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ObjectOf(control).logicalRect.right, c.expectedRight) << c.bytes << " bytes";
        ::DestroyWindow(control);
    }
    ::VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(Lifecycle, RecordWithWrongMagicContributesOnlyItsRect) {
    ICCreateParams params{};
    params.rect = {0, 0, 70, 80};
    // Flipping one bit gives a value that is sure to differ from the right one.
    params.magic = IC_CREATE_MAGIC ^ 1;
    params.size = sizeof params;
    params.options.options = IC_OPTION_FORWARD_EDIT_KEYS;
    HWND control = CreateDirect(parent.get(), &params, params.rect);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ObjectOf(control).logicalRect.right, 70);
    // The option was set in the record, so 0 shows that the fields behind the rectangle were
    // ignored.
    EXPECT_EQ(ObjectOf(control).forwardEditKeys, 0);
    EXPECT_EQ(ObjectOf(control).windowDpi, 0);
}

int InstanceOf(HWND control) { return ObjectOf(control).instanceId; }

// The pool is process-wide: this needs a fresh process, as CTest gives every test.
TEST_F(Lifecycle, InstanceNumbersStartAtOneAndAreReusedMostRecentFirst) {
    HWND a = CreateControl(1), b = CreateControl(2), c = CreateControl(3);
    EXPECT_EQ(InstanceOf(a), 1);
    EXPECT_EQ(InstanceOf(b), 2);
    EXPECT_EQ(InstanceOf(c), 3);
    ::DestroyWindow(b);
    HWND d = CreateControl(4);
    // The number 2 that b gave back goes out again before the unused 4.
    EXPECT_EQ(InstanceOf(d), 2);
    ::DestroyWindow(c);
    ::DestroyWindow(d);
    // Number 3 was returned first and 2 after it. The last one returned is the first to go out, so
    // e gets 2 and f gets 3.
    HWND e = CreateControl(5), f = CreateControl(6);
    EXPECT_EQ(InstanceOf(e), 2);
    EXPECT_EQ(InstanceOf(f), 3);
}

TEST_F(Lifecycle, DestroyedControlLeavesNoObjectAndGivesFocusToParent) {
    ::ShowWindow(parent.get(), SW_SHOW);
    HWND control = CreateControl(1);
    ::ShowWindow(control, SW_SHOW);
    ::SetFocus(control);
    // Without this the final check would prove nothing, as the parent might have had the focus all
    // along.
    ASSERT_EQ(::GetFocus(), control);
    ::DestroyWindow(control);
    EXPECT_EQ(::GetFocus(), parent.get());
}

// A host that calls the window procedure with a wild creation record: the fault inside the
// library becomes error 0x03030010, the message fails, and the half-built object is released
// (its instance number goes back to the pool). Needs a fresh process, as CTest gives every test.
TEST_F(Lifecycle, HardwareFaultInAHandlerIsReportedAndTheHostGoesOn) {
    // A window with the control's eight extra bytes, still zero, as a host subclassing it would have.
    WNDCLASSW wc{};
    // The default procedure leaves the extra bytes alone, so they are still zero when IC_WndProc
    // is called on this window.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QzicTestPlain";
    ::RegisterClassW(&wc);
    HWND plain = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD, 0, 0, 10, 10, parent.get(),
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4)), wc.hInstance, nullptr);
    ASSERT_NE(plain, nullptr);
    const LPARAM wild = 16; // no CREATESTRUCTW lives there
    // -1 is the answer to WM_CREATE that makes window creation fail, so the caller sees an
    // ordinary failed creation.
    EXPECT_EQ(IC_WndProc(plain, WM_CREATE, 0, wild), -1);
    const auto errors = parent.NoticesWith(ICN_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].control, plain);
    EXPECT_EQ(GetICErrorCode(), 0x030010u);
    // The window itself still exists, but no object may stay attached to it.
    EXPECT_EQ(ObjectOfOrNull(plain), nullptr);
    HWND next = CreateControl(5);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ObjectOf(next).instanceId, 1) << "the number drawn before the fault was given back";
}

TEST_F(Lifecycle, UnhandledMessagesGetDefaultHandling) {
    HWND control = CreateControl(1);
    ::SetWindowTextW(control, L"caption");
    wchar_t text[16]{};
    // The count leaves out the terminating null, so the seven letters of the caption give 7.
    EXPECT_EQ(::GetWindowTextW(control, text, 16), 7);
    EXPECT_STREQ(text, L"caption");
}

} // namespace
} // namespace wk::qzic::test
