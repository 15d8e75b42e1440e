// A screen reader in miniature, run as a second process by the accessibility tests. It reaches a
// control by its window handle the way assistive technology does and writes what it learned,
// one "key=value" line each, into a UTF-16 file:
//   a11y-peer read HWND OUT                  the object's properties
//   a11y-peer watch HWND OUT READY           name and description events until a name event of
//                                            another window (READY is an event it sets once its
//                                            hook is in place)
//   a11y-peer uia HWND OUT                   the name and control type through UI Automation's
//                                            client API, which bridges to the IAccessible
//   a11y-peer hold HWND OUT READY GONE       takes the object, sets READY, waits for GONE (the control
//                                            has been destroyed) and calls the object again
// Exit code 0 when the run got as far as its mode goes, 2 when the object could not be had.
#include <windows.h>

#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

FILE* out = nullptr;

void Line(const wchar_t* key, const std::wstring& value) { std::fwprintf(out, L"%ls=%ls\n", key, value.c_str()); }
void Line(const wchar_t* key, long long value) { Line(key, std::to_wstring(value)); }
void Result(const wchar_t* key, HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lx", static_cast<unsigned long>(hr));
    Line(key, text);
}

VARIANT Self() {
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

std::wstring Take(BSTR text) {
    std::wstring s = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return s;
}

// Every property the tests look at, with the result of each call.
void Describe(IAccessible* object, const wchar_t* prefix) {
    const std::wstring p = prefix;
    BSTR text = nullptr;
    Result((p + L"name.hr").c_str(), object->get_accName(Self(), &text));
    Line((p + L"name").c_str(), Take(text));
    text = nullptr;
    Result((p + L"description.hr").c_str(), object->get_accDescription(Self(), &text));
    Line((p + L"description").c_str(), Take(text));
    VARIANT v;
    ::VariantInit(&v);
    Result((p + L"role.hr").c_str(), object->get_accRole(Self(), &v));
    Line((p + L"role").c_str(), v.vt == VT_I4 ? v.lVal : -1);
    ::VariantClear(&v);
    Result((p + L"state.hr").c_str(), object->get_accState(Self(), &v));
    Line((p + L"state").c_str(), v.vt == VT_I4 ? v.lVal : -1);
    ::VariantClear(&v);
    LONG x = 0, y = 0, w = 0, h = 0;
    Result((p + L"location.hr").c_str(), object->accLocation(&x, &y, &w, &h, Self()));
    Line((p + L"location").c_str(), std::to_wstring(x) + L" " + std::to_wstring(y) + L" " + std::to_wstring(w) +
                                        L" " + std::to_wstring(h));
}

IAccessible* ObjectOf(HWND window) {
    IAccessible* object = nullptr;
    const HRESULT hr =
        ::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&object));
    Result(L"object.hr", hr);
    return SUCCEEDED(hr) ? object : nullptr;
}

// Waits for `handle` while delivering this thread's messages; false after 20 s.
bool WaitPumping(HANDLE handle) {
    const DWORD deadline = ::GetTickCount() + 20000;
    for (;;) {
        const DWORD wait = ::MsgWaitForMultipleObjects(handle ? 1 : 0, &handle, FALSE, 50, QS_ALLINPUT);
        if (handle && wait == WAIT_OBJECT_0) return true;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        if (::GetTickCount() > deadline) return false;
    }
}

HWND watched = nullptr;
bool stop = false;

// Every name or description event of the watched control's client object, with the value read
// back, as "event=name|VALUE" in the order they came. A name event for any other window of the
// control's process is the test's sign that everything it caused has been delivered.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
    if (window != watched) {
        stop = stop || event == EVENT_OBJECT_NAMECHANGE;
        return;
    }
    if (objectId != OBJID_CLIENT) return;
    const bool name = event == EVENT_OBJECT_NAMECHANGE;
    // What a screen reader does next: read the new value from the object the event names.
    std::wstring value = L"(unreadable)";
    IAccessible* object = nullptr;
    VARIANT child;
    ::VariantInit(&child);
    if (SUCCEEDED(::AccessibleObjectFromEvent(window, objectId, childId, &object, &child))) {
        BSTR text = nullptr;
        if (name) object->get_accName(child, &text);
        else object->get_accDescription(child, &text);
        value = Take(text);
        ::VariantClear(&child);
        object->Release();
    }
    Line(L"event", std::wstring(name ? L"name|" : L"description|") + value);
}

int Watch(HWND window, HANDLE ready) {
    watched = window;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, OnEvent,
                                           process, 0, WINEVENT_OUTOFCONTEXT);
    Line(L"hook", hook ? 1 : 0);
    if (!hook) return 2;
    ::SetEvent(ready);
    const DWORD deadline = ::GetTickCount() + 5000;
    while (!stop && ::GetTickCount() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    ::UnhookWinEvent(hook);
    Line(L"stopped", stop ? 1 : 0);
    return 0;
}

int Hold(HWND window, HANDLE ready, HANDLE gone) {
    IAccessible* object = ObjectOf(window);
    if (!object) return 2;
    Describe(object, L"before.");
    ::SetEvent(ready);
    Line(L"gone", WaitPumping(gone) ? 1 : 0);
    Describe(object, L"after.");
    IDispatch* parent = nullptr;
    Result(L"after.parent.hr", object->get_accParent(&parent));
    if (parent) parent->Release();
    object->Release();
    return 0;
}

// UI Automation's client functions (uiautomationcoreapi.h), looked up at run time: mingw-w64
// ships neither their declarations nor an import library.
using UiaNode = void*;
constexpr long UiaNameProperty = 30005, UiaControlTypeProperty = 30003;

int Uia(HWND window) {
    HMODULE core = ::LoadLibraryW(L"uiautomationcore.dll");
    if (!core) return 2;
    const auto fromHandle = reinterpret_cast<HRESULT(WINAPI*)(HWND, UiaNode*)>(
        reinterpret_cast<void*>(::GetProcAddress(core, "UiaNodeFromHandle")));
    const auto property = reinterpret_cast<HRESULT(WINAPI*)(UiaNode, long, VARIANT*)>(
        reinterpret_cast<void*>(::GetProcAddress(core, "UiaGetPropertyValue")));
    const auto release = reinterpret_cast<BOOL(WINAPI*)(UiaNode)>(
        reinterpret_cast<void*>(::GetProcAddress(core, "UiaNodeRelease")));
    if (!fromHandle || !property || !release) return 2;
    UiaNode node = nullptr;
    const HRESULT hr = fromHandle(window, &node);
    Result(L"uia.node.hr", hr);
    if (FAILED(hr) || !node) return 2;
    VARIANT v;
    ::VariantInit(&v);
    Result(L"uia.name.hr", property(node, UiaNameProperty, &v));
    Line(L"uia.name", v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring(L"(vt ") + std::to_wstring(v.vt) + L")");
    ::VariantClear(&v);
    Result(L"uia.controltype.hr", property(node, UiaControlTypeProperty, &v));
    Line(L"uia.controltype", v.vt == VT_I4 ? v.lVal : -1);
    ::VariantClear(&v);
    release(node);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 1;
    const std::wstring mode = argv[1];
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
    out = _wfopen(argv[3], L"w, ccs=UTF-16LE");
    if (!out) return 1;
    ::CoInitialize(nullptr);
    int code = 1;
    if (mode == L"read") {
        if (IAccessible* object = ObjectOf(window)) {
            Describe(object, L"");
            HWND back = nullptr;
            Result(L"window.hr", ::WindowFromAccessibleObject(object, &back));
            Line(L"window", static_cast<long long>(reinterpret_cast<std::uintptr_t>(back)));
            object->Release();
            code = 0;
        } else {
            code = 2;
        }
    } else if (mode == L"uia") {
        code = Uia(window);
    } else if (mode == L"watch" && argc >= 5) {
        code = Watch(window, ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]));
    } else if (mode == L"hold" && argc >= 6) {
        code = Hold(window, ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]),
                    ::OpenEventW(SYNCHRONIZE, FALSE, argv[5]));
    }
    std::fclose(out);
    ::CoUninitialize();
    return code;
}
