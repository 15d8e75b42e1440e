// The control as a screen reader meets it, from a second process (a11y_peer.cpp) through the
// system's oleacc: AccessibleObjectFromWindow gives a graphic named after the host's window text
// or the picture's file, described by its kind and size; the name and description events follow
// a load; and a client that holds the object while the control is destroyed gets errors, not a
// crash. In-process tests cover the reference counts and the calls a client may get wrong.
#include "tests/win/control/accessibility/peer_process.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/control_fixture.h"

#include <oleacc.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wk::qzic::test {
namespace {

// The peer writes each HRESULT as eight hex digits.
// UI Automation asks with UiaRootObjectId (uiautomationcoreapi.h).
constexpr LONG UiaRoot = -25;

const std::wstring Ok = L"00000000", NoValue = L"00000001", NotConnected = L"800401fd";

std::wstring Location(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
           std::to_wstring(r.bottom - r.top);
}

std::wstring SizeText(HWND control) {
    const LRESULT packed = ::SendMessageW(control, ICM_GETSIZE, 0, 0);
    return std::to_wstring(LOWORD(packed)) + L" \u00D7 " + std::to_wstring(HIWORD(packed)) + L" pixels";
}

void LoadByReference(HWND control, const wchar_t* name) {
    const auto block = BlockByReference(CorpusPath(name));
    ASSERT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size())), 1);
}

void LoadCorpusBytes(HWND control, const wchar_t* name) {
    const auto bytes = ReadCorpus(name);
    ASSERT_EQ(LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
}

// A 16 × 16 icon of 32-bit pixels: a format that only an installed imaging codec reads.
std::vector<std::uint8_t> Icon() {
    constexpr std::uint32_t Side = 16;
    std::vector<std::uint8_t> file;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::uint32_t pixels = Side * Side * 4, mask = Side * 4, image = 40 + pixels + mask;
    // ICONDIR: reserved, type 1 (icon), one image; its entry: size, no palette, one plane, 32 bits,
    // the image's length and offset.
    for (const auto& [value, bytes] : {std::pair{0u, 2}, {1u, 2}, {1u, 2}, {Side, 1}, {Side, 1}, {0u, 1}, {0u, 1},
                                       {1u, 2}, {32u, 2}, {image, 4}, {22u, 4}})
        put(value, bytes);
    // The image: a BITMAPINFOHEADER of twice the height (colour pixels, then the AND mask).
    for (const auto& [value, bytes] : {std::pair{40u, 4}, {Side, 4}, {2 * Side, 4}, {1u, 2}, {32u, 2}})
        put(value, bytes);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (std::uint32_t i = 0; i < Side * Side; ++i) put(0xFF2040C0, 4);
    for (std::uint32_t i = 0; i < mask; ++i) put(0, 1);
    return file;
}

struct ReadCase {
    const char* what;
    std::function<void(HWND)> prepare;
    std::wstring name;        // empty: no name (S_FALSE)
    std::wstring description; // "=size" for the kind followed by the control's size at 100 %
};

class AccessibleObject : public ControlTest {
protected:
    void SetUp() override {
        ::ShowWindow(parent.get(), SW_SHOW);
        control = CreateControl();
        ::ShowWindow(control, SW_SHOW);
    }
    HWND control = nullptr;
};

TEST_F(AccessibleObject, ASecondProcessReadsRoleNameDescriptionStateAndLocation) {
    const ReadCase cases[] = {
        {"empty control", [](HWND) {}, L"", L""},
        {"TIFF named by reference", [](HWND c) { LoadByReference(c, L"picture.tif"); }, L"picture.tif",
         L"TIFF image, 6 \u00D7 4 pixels"},
        {"PNG from memory", [](HWND c) { LoadCorpusBytes(c, L"picture.png"); }, L"", L"PNG image, 6 \u00D7 4 pixels"},
        {"window text over the file name",
         [](HWND c) {
             LoadByReference(c, L"picture.gif");
             ::SetWindowTextW(c, L"Floor plan, level 2");
         },
         L"Floor plan, level 2", L"GIF image, 6 \u00D7 4 pixels"},
        {"window text on an empty control", [](HWND c) { ::SetWindowTextW(c, L"Signature"); }, L"Signature", L""},
        {"SVG", [](HWND c) { LoadCorpusBytes(c, L"picture.svg"); }, L"", L"SVG image, 120 \u00D7 80 pixels"},
        {"a format of an installed codec", [](HWND c) {
             const auto icon = Icon();
             ASSERT_EQ(LoadFromMemory(c, icon.data(), static_cast<std::uint32_t>(icon.size())), 1);
         }, L"", L"ICO image, 16 \u00D7 16 pixels"},
        {"EMF", [](HWND c) {
             const auto emf = RecordedEmf();
             ASSERT_EQ(LoadFromMemory(c, emf.data(), static_cast<std::uint32_t>(emf.size())), 1);
         }, L"", L"EMF image, =size"},
        {"emptied again", [](HWND c) {
             LoadByReference(c, L"picture.tif");
             ::SendMessageW(c, WM_CLEAR, 0, 0);
         }, L"", L""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = CreateControl(2, {30, 40, 230, 190});
        ::ShowWindow(window, SW_SHOW);
        c.prepare(window);
        std::wstring description = c.description;
        if (const auto at = description.find(L"=size"); at != std::wstring::npos)
            description.replace(at, 5, SizeText(window));
        Peer peer(L"read", window);
        ASSERT_EQ(peer.Finish(), 0) << "object: " << testing::PrintToString(peer[L"object.hr"]);
        EXPECT_EQ(peer[L"role.hr"], Ok);
        EXPECT_EQ(peer[L"role"], std::to_wstring(ROLE_SYSTEM_GRAPHIC));
        EXPECT_EQ(peer[L"name.hr"], c.name.empty() ? NoValue : Ok);
        EXPECT_EQ(peer[L"name"], c.name);
        EXPECT_EQ(peer[L"description.hr"], c.description.empty() ? NoValue : Ok);
        EXPECT_EQ(peer[L"description"], description);
        EXPECT_EQ(peer[L"state.hr"], Ok);
        EXPECT_EQ(std::stol(peer[L"state"]), STATE_SYSTEM_FOCUSABLE) << "visible, enabled, not focused";
        EXPECT_EQ(peer[L"location.hr"], Ok);
        EXPECT_EQ(peer[L"location"], Location(window));
        EXPECT_EQ(peer[L"window"], std::to_wstring(reinterpret_cast<std::uintptr_t>(window)));
        ::DestroyWindow(window);
    }
}

// UI Automation's client API finds no provider of the control's own and bridges to its
// IAccessible: the graphic role becomes the Image control type. Wine 8.0's UiaNodeFromHandle
// answers E_NOTIMPL, so this runs as an expected failure there (CMakeLists.txt).
TEST_F(AccessibleObject, DISABLED_UiAutomationReachesItThroughTheBridge) {
    constexpr long ImageControlType = 50006; // UIA_ImageControlTypeId
    LoadByReference(control, L"picture.tif");
    Peer peer(L"uia", control);
    ASSERT_EQ(peer.Finish(), 0) << testing::PrintToString(peer[L"uia.node.hr"]);
    EXPECT_EQ(peer[L"uia.name.hr"], Ok);
    EXPECT_EQ(peer[L"uia.name"], L"picture.tif");
    EXPECT_EQ(peer[L"uia.controltype.hr"], Ok);
    EXPECT_EQ(peer[L"uia.controltype"], std::to_wstring(ImageControlType));
}

TEST_F(AccessibleObject, StateFollowsFocusVisibilityAndEnabling) {
    struct Case {
        const char* what;
        std::function<void(HWND)> prepare;
        LONG state;
    };
    const Case cases[] = {
        {"focused", [](HWND c) { ::SetFocus(c); }, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED},
        {"hidden", [](HWND c) { ::ShowWindow(c, SW_HIDE); }, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE},
        {"disabled", [](HWND c) { ::EnableWindow(c, FALSE); }, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = CreateControl(3);
        ::ShowWindow(window, SW_SHOW);
        c.prepare(window);
        Peer peer(L"read", window);
        ASSERT_EQ(peer.Finish(), 0);
        EXPECT_EQ(std::stol(peer[L"state"]), c.state);
        ::DestroyWindow(window);
    }
}

// Where a hook writes what it saw: "name|VALUE" or "description|VALUE", the value read back
// from the object the event names, as a screen reader does next.
std::vector<std::wstring>* seenEvents = nullptr;
HWND watchedControl = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
    if (window != watchedControl || objectId != OBJID_CLIENT || !seenEvents) return;
    const bool name = event == EVENT_OBJECT_NAMECHANGE;
    std::wstring value = L"(unreadable)";
    IAccessible* object = nullptr;
    VARIANT child;
    if (SUCCEEDED(::AccessibleObjectFromEvent(window, objectId, childId, &object, &child))) {
        BSTR text = nullptr;
        if (name) object->get_accName(child, &text);
        else object->get_accDescription(child, &text);
        value = text ? std::wstring(text) : L"";
        ::SysFreeString(text);
        object->Release();
    }
    seenEvents->push_back(std::wstring(name ? L"name|" : L"description|") + value);
}

// A load, the same again, a change of file alone, a paste, an emptying, a name from the host, a
// load under it and a change of page: the events come exactly when the name or the description
// changed.
class ChangeEvents : public AccessibleObject {
protected:
    struct Step {
        const char* what;
        std::function<void(HWND)> act;
        std::vector<std::wstring> events;
    };
    // Runs every step; `watch` does one step and gives the events a hook saw.
    void RunSteps(const std::function<std::vector<std::wstring>(const std::function<void()>&)>& watch) {
        HWND source = CreateControl(6);
        LoadCorpusBytes(source, L"picture.png");
        const Step steps[] = {
            {"a load", [](HWND c) { LoadByReference(c, L"picture.tif"); },
             {L"name|picture.tif", L"description|TIFF image, 6 \u00D7 4 pixels"}},
            {"the same file again", [](HWND c) { LoadByReference(c, L"picture.tif"); }, {}},
            {"another file of the same kind and size", [](HWND c) { LoadByReference(c, L"picture-96.tif"); },
             {L"name|picture-96.tif"}},
            {"a paste", [source](HWND c) {
                 ::SendMessageW(source, WM_COPY, 0, 0);
                 ::SendMessageW(c, WM_PASTE, 0, 0);
             }, {L"name|", L"description|PNG image, 6 \u00D7 4 pixels"}},
            {"an emptying", [](HWND c) { ::SendMessageW(c, WM_CLEAR, 0, 0); }, {L"description|"}},
            {"a name from the host", [](HWND c) { ::SetWindowTextW(c, L"Logo"); }, {L"name|Logo"}},
            {"a load under the host's name", [](HWND c) { LoadByReference(c, L"picture.gif"); },
             {L"description|GIF image, 6 \u00D7 4 pixels"}},
            {"a picture of three pages", [](HWND c) { LoadByReference(c, L"pages.tif"); },
             {L"description|TIFF image, 6 \u00D7 4 pixels, page 1 of 3"}},
            {"another page", [](HWND c) { ::SendMessageW(c, ICM_SELECTPAGE, 1, 0); },
             {L"description|TIFF image, 9 \u00D7 5 pixels, page 2 of 3"}},
            {"the page shown again", [](HWND c) { ::SendMessageW(c, ICM_SELECTPAGE, 1, 0); }, {}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            ASSERT_EQ(watch([&] { s.act(control); }), s.events);
        }
    }
};

TEST_F(ChangeEvents, AHookInThisProcessSeesEachChangeOnce) {
    std::vector<std::wstring> events;
    seenEvents = &events;
    watchedControl = control;
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                                           RecordEvent, ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    RunSteps([&](const std::function<void()>& act) {
        events.clear();
        act();
        PumpMessages(); // an out-of-context hook is called from this thread's message loop
        return events;
    });
    ::UnhookWinEvent(hook);
    seenEvents = nullptr;
}

// Wine 8 calls a WinEvent hook only in the process that owns it: a hook set by another process
// never hears of this one's events, so this runs as an expected failure there (CMakeLists.txt).
TEST_F(ChangeEvents, DISABLED_AHookInAnotherProcessSeesEachChangeOnce) {
    RunSteps([&](const std::function<void()>& act) {
        NamedEvent ready;
        Peer peer(L"watch", control, ready.name());
        EXPECT_TRUE(peer.WaitFor(ready.get())) << "the peer's hook is in place";
        act();
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, parent.get(), OBJID_CLIENT, CHILDID_SELF); // the end mark
        EXPECT_EQ(peer.Finish(), 0);
        EXPECT_EQ(peer[L"stopped"], L"1") << "the end mark arrived";
        std::vector<std::wstring> events;
        const auto range = peer.all().equal_range(L"event");
        for (auto it = range.first; it != range.second; ++it) events.push_back(it->second);
        return events;
    });
}

// A host whose thread is in an apartment (any host that uses OLE): the proxy passes the
// object's own answer through.
TEST_F(AccessibleObject, AClientHoldingTheObjectOfADestroyedControlGetsNotConnected) {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    HWND window = CreateControl(4);
    LoadByReference(window, L"picture.tif");
    NamedEvent ready, gone;
    Peer peer(L"hold", window, ready.name() + L" " + gone.name());
    ASSERT_TRUE(peer.WaitFor(ready.get()));
    ::DestroyWindow(window);
    ::SetEvent(gone.get());
    ASSERT_EQ(peer.Finish(), 0);
    ::OleUninitialize();
    EXPECT_EQ(peer[L"before.name"], L"picture.tif");
    EXPECT_EQ(peer[L"gone"], L"1");
    for (const wchar_t* call : {L"after.name.hr", L"after.description.hr", L"after.role.hr", L"after.state.hr",
                                L"after.location.hr", L"after.parent.hr"})
        EXPECT_EQ(peer[call], NotConnected) << testing::PrintToString(std::wstring(call));
    EXPECT_EQ(peer[L"after.name"], L"");
}

// A host without COM of its own: the control's apartment goes with it, and the client's proxy
// fails instead of reaching the object (Wine answers CO_E_OBJNOTCONNECTED here too; Windows may
// give the proxy's RPC_E_DISCONNECTED).
TEST_F(AccessibleObject, AClientOfADestroyedControlInAHostWithoutComGetsErrors) {
    HWND window = CreateControl(5);
    LoadByReference(window, L"picture.tif");
    NamedEvent ready, gone;
    Peer peer(L"hold", window, ready.name() + L" " + gone.name());
    ASSERT_TRUE(peer.WaitFor(ready.get()));
    ::DestroyWindow(window);
    ::SetEvent(gone.get());
    ASSERT_EQ(peer.Finish(), 0);
    EXPECT_EQ(peer[L"before.name.hr"], Ok);
    for (const wchar_t* call : {L"after.name.hr", L"after.role.hr", L"after.location.hr"})
        EXPECT_EQ(peer[call].front(), L'8') << "a failure: " << testing::PrintToString(peer[call]);

}

// In this process and apartment the client holds the object itself, so its counts show.
TEST_F(AccessibleObject, ReferencesAreCountedAndADisconnectedObjectRefusesEveryCall) {
    IAccessible* object = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    IOleWindow* window = nullptr;
    ASSERT_EQ(object->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&window)), S_OK);
    HWND answered = nullptr;
    EXPECT_EQ(window->GetWindow(&answered), S_OK);
    EXPECT_EQ(answered, control);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(object)) << "one identity";
    unknown->Release();
    IServiceProvider* other = nullptr;
    EXPECT_EQ(object->QueryInterface(__uuidof(IServiceProvider), reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // A second request hands out the same object.
    IAccessible* again = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(again, object);
    again->Release();

    ::DestroyWindow(control);
    control = nullptr;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(object->get_accName(self, &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    LONG count = 7;
    EXPECT_EQ(object->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(count, 0);
    VARIANT hit;
    EXPECT_EQ(object->accHitTest(0, 0, &hit), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(hit.vt, VT_EMPTY);
    EXPECT_EQ(window->GetWindow(&answered), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(window->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u) << "the control let go of its reference";
}

// A thread in the multithreaded apartment would have the object's calls arrive on other threads:
// the control leaves WM_GETOBJECT to the system, whose standard object knows no picture.
TEST_F(AccessibleObject, AHostInTheMultithreadedApartmentGetsTheStandardObject) {
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    LoadByReference(control, L"picture.tif");
    Peer peer(L"read", control);
    EXPECT_EQ(peer.Finish(), 0);
    ::CoUninitialize();
    EXPECT_EQ(peer[L"role"], std::to_wstring(ROLE_SYSTEM_CLIENT));
    EXPECT_EQ(peer[L"description"], L"");
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

// A client that breaks COM's rules and calls the object from another thread of the control's
// process is refused before the object looks at the control.
TEST_F(AccessibleObject, CallsFromAnotherThreadAreRefused) {
    IAccessible* object = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
              S_OK);
    HRESULT name = S_OK, location = S_OK;
    std::thread([&] {
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        name = object->get_accName(self, &text);
        LONG x, y, w, h;
        location = object->accLocation(&x, &y, &w, &h, self);
    }).join();
    EXPECT_EQ(name, RPC_E_WRONG_THREAD);
    EXPECT_EQ(location, RPC_E_WRONG_THREAD);
    object->Release();
}

TEST_F(AccessibleObject, CallsForAChildOrWithoutAnOutParameterAreRefused) {
    IAccessible* object = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
              S_OK);
    VARIANT child;
    child.vt = VT_I4;
    child.lVal = 1;
    BSTR text = nullptr;
    VARIANT value;
    LONG x, y, w, h;
    EXPECT_EQ(object->get_accName(child, &text), E_INVALIDARG);
    EXPECT_EQ(object->get_accDescription(child, &text), E_INVALIDARG);
    EXPECT_EQ(object->get_accRole(child, &value), E_INVALIDARG);
    EXPECT_EQ(object->get_accState(child, &value), E_INVALIDARG);
    EXPECT_EQ(object->accLocation(&x, &y, &w, &h, child), E_INVALIDARG);
    child.vt = VT_BSTR;
    child.bstrVal = nullptr;
    child.lVal = CHILDID_SELF;
    EXPECT_EQ(object->get_accRole(child, &value), E_INVALIDARG) << "a child id is a VT_I4";
    child.vt = VT_I4;
    EXPECT_EQ(object->get_accName(child, nullptr), E_POINTER);
    EXPECT_EQ(object->get_accRole(child, nullptr), E_POINTER);
    EXPECT_EQ(object->accLocation(nullptr, &y, &w, &h, child), E_POINTER);
    EXPECT_EQ(object->put_accName(child, nullptr), E_NOTIMPL);
    EXPECT_EQ(text, nullptr);
    object->Release();
}

TEST_F(AccessibleObject, OtherObjectIdsGetTheDefaultAnswer) {
    for (const LONG id : {OBJID_WINDOW, OBJID_CARET, OBJID_VSCROLL, OBJID_NATIVEOM, UiaRoot, LONG{1}}) {
        SCOPED_TRACE(id);
        const LPARAM objectId = static_cast<LPARAM>(static_cast<DWORD>(id));
        EXPECT_EQ(::SendMessageW(control, WM_GETOBJECT, 0, objectId),
                  ::DefWindowProcW(control, WM_GETOBJECT, 0, objectId));
    }
    EXPECT_EQ(::GetICErrorCode(), 0u);
    EXPECT_GT(::SendMessageW(control, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT))), 0);
}

} // namespace
} // namespace wk::qzic::test
