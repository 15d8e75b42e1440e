/*
 * Answers WM_GETOBJECT with a COM object that describes the image control to accessibility
 * clients, and raises events when its name or description changes. The object gives name,
 * description, role, state and location itself and passes most other queries to the system's
 * standard object for the window. AccessibleLink creates it on the first request, keeps one
 * reference and hands the same object out again. When the link is destroyed it disconnects the
 * object first, so a client that still holds it gets an error code instead of reaching a dead
 * control. Announcing works without the object: the link compares the current texts with those it
 * stored last.
 */
#include "control/accessible_object.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "win/resources/owners.h"

// __uuidof throughout: mingw-w64's liboleacc.a carries IID_IAccessible as an import thunk, which
// a link that meets it before libuuid takes for the GUID.
#include <oleacc.h>

#include <atomic>
#include <new>
#include <utility>

namespace wk::qzic {

namespace {

// The standard object's state bits that stay true of the control; the rest is the control's own.
constexpr LONG KeptStates = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_OFFSCREEN;

// Just the integer 0 names the control itself; an empty VARIANT or one of another type does not
// match, and UsableFor turns it into E_INVALIDARG.
bool IsSelf(const VARIANT& child) noexcept { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// A BSTR for `text`, null for an empty one (S_FALSE: the property has no value).
HRESULT GiveText(const std::wstring& text, BSTR* out) noexcept {
    // `*out` is not touched here, because Text has already set it to null.
    if (text.empty()) return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// Lives as long as anyone holds a reference; the control it describes may go first
// (Disconnect). Called only on the control's thread: the object is handed out only to a
// single-threaded apartment, and a call from any other thread is refused.
class AccessibleImage final : public IAccessible, public IOleWindow {
public:
    // Must run on the thread that owns the control's window, since the current thread becomes the
    // one Usable accepts. The count starts at 1, and that reference belongs to the creator.
    AccessibleImage(ImageControl& control, ComPtr<IAccessible> standard) noexcept
        : control_(&control), window_(control.window), thread_(::GetCurrentThreadId()),
          standard_(std::move(standard)) {}

    // From here on Usable answers CO_E_OBJNOTCONNECTED. The standard object is released now and
    // not with the last client reference, which may come much later.
    void Disconnect() noexcept {
        control_ = nullptr;
        standard_.reset();
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous. Going
        // through IAccessible also gives the same IUnknown pointer each time, which COM uses to
        // tell whether two interfaces belong to one object.
        if (id == IID_IUnknown || id == IID_IDispatch || id == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied to a local because no member may be read once the object is deleted.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: no type information; clients call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IOleWindow, which WindowFromAccessibleObject asks for.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = nullptr;
        // The handle is withheld after Disconnect, although window_ still holds its value, because
        // the window may be gone and its handle reused.
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // What the control answers itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // The lambda runs after Text has checked the connection, so control_ is not null inside
        // it.
        return Text(child, name, [this] { return AccessibleName(*control_); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return Text(child, description, [this] { return AccessibleDescription(control_->image); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        ::VariantInit(role);
        if (const HRESULT hr = UsableFor(child); FAILED(hr)) return hr;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_GRAPHIC;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        ::VariantInit(state);
        if (const HRESULT hr = UsableFor(child); FAILED(hr)) return hr;
        VARIANT standard;
        ::VariantInit(&standard);
        // A failure here is not passed on: the state then consists of the control's own bits.
        const HRESULT hr = standard_->get_accState(child, &standard);
        LONG bits = STATE_SYSTEM_FOCUSABLE;
        // Focus bits of the standard object are dropped. If it reports offscreen and focused,
        // 0x10004, the mask leaves 0x10000, and with focusable the result is 0x110000.
        if (SUCCEEDED(hr) && standard.vt == VT_I4) bits |= standard.lVal & KeptStates;
        ::VariantClear(&standard);
        // GetFocus looks at the calling thread's input queue, which is the right one because
        // UsableFor has already refused other threads.
        if (::GetFocus() == window_) bits |= STATE_SYSTEM_FOCUSED;
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        if (const HRESULT hr = UsableFor(child); FAILED(hr)) return hr;
        // Screen coordinates of the whole window, borders included; the right and bottom edges are
        // exclusive, so the differences are the size.
        RECT r;
        if (!::GetWindowRect(window_, &r)) return HRESULT_FROM_WIN32(::GetLastError());
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }

    // The rest is the window's standard behaviour.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Standard(parent, [&](IAccessible* s) { return s->get_accParent(parent); });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return Standard(count, [&](IAccessible* s) { return s->get_accChildCount(count); });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return Standard(out, [&](IAccessible* s) { return s->get_accChild(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Standard(value, [&](IAccessible* s) { return s->get_accValue(child, value); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return Standard(help, [&](IAccessible* s) { return s->get_accHelp(child, help); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        // Standard clears just the out-parameter it is given, so the second one is cleared here.
        if (topic) *topic = 0;
        return Standard(file, [&](IAccessible* s) { return s->get_accHelpTopic(file, child, topic); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return Standard(shortcut, [&](IAccessible* s) { return s->get_accKeyboardShortcut(child, shortcut); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return StandardVariant(focus, [&](IAccessible* s) { return s->get_accFocus(focus); });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return StandardVariant(selection, [&](IAccessible* s) { return s->get_accSelection(selection); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Standard(action, [&](IAccessible* s) { return s->get_accDefaultAction(child, action); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        // There is no out-parameter to clear, so the check is made here and not through Standard.
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return StandardVariant(end, [&](IAccessible* s) { return s->accNavigate(direction, start, end); });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        return StandardVariant(hit, [&](IAccessible* s) { return s->accHitTest(x, y, hit); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return standard_->accDoDefaultAction(child);
    }
    // Name and value cannot be set from outside. A wrong thread or a lost connection is still
    // reported ahead of E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return Refused(); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return Refused(); }

private:
    // Private, so that the object can end only through Release and cannot be put on the stack.
    ~AccessibleImage() = default;

    HRESULT Usable() const noexcept {
        // The thread is compared first: control_ is a plain pointer that Disconnect changes, so it
        // is read on the control's thread alone.
        if (::GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
        return control_ ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    // For the properties the control answers itself, which has no numbered children of its own.
    // Calls passed to the standard object use Usable and leave the child to it.
    HRESULT UsableFor(const VARIANT& child) const noexcept {
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return IsSelf(child) ? S_OK : E_INVALIDARG;
    }
    HRESULT Refused() const noexcept {
        const HRESULT hr = Usable();
        return FAILED(hr) ? hr : E_NOTIMPL;
    }

    // Builds a text property. `make` may allocate and throw, but an exception must not cross a COM
    // call, and under noexcept it would end the process, so each one becomes an HRESULT.
    template <typename Make>
    HRESULT Text(const VARIANT& child, BSTR* out, Make&& make) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (const HRESULT hr = UsableFor(child); FAILED(hr)) return hr;
        try {
            return GiveText(make(), out);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }
    // A call the standard object answers; its out-parameter is cleared first, so that a refused
    // call hands back nothing.
    template <typename T, typename Call>
    HRESULT Standard(T** out, Call&& call) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return call(standard_.get());
    }
    // For plain values such as the child count. BSTR and interface pointers match the overload
    // above, which is the more specialised one.
    template <typename T, typename Call>
    HRESULT Standard(T* out, Call&& call) noexcept {
        if (!out) return E_POINTER;
        *out = T{};
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return call(standard_.get());
    }
    // VariantInit frees nothing, so whatever the caller left in the VARIANT is treated as
    // uninitialised.
    template <typename Call>
    HRESULT StandardVariant(VARIANT* out, Call&& call) noexcept {
        if (!out) return E_POINTER;
        ::VariantInit(out);
        if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
        return call(standard_.get());
    }

    std::atomic<ULONG> references_{1};
    // Not owned; null once Disconnect has run.
    ImageControl* control_;
    const HWND window_;
    const DWORD thread_;
    ComPtr<IAccessible> standard_;
};

// The order matters. Disconnect comes before Release because clients may keep the object alive,
// and both come before CoUninitialize because the standard object has to be released while COM is
// still up on this thread.
AccessibleLink::~AccessibleLink() {
    if (object_) {
        object_->Disconnect();
        object_->Release();
    }
    if (comEntered_) ::CoUninitialize();
}

AccessibleImage* AccessibleLink::Object(ImageControl& control) {
    if (object_) return object_;
    if (!comEntered_) {
        // S_FALSE, for a thread already in a single-threaded apartment, counts as success and
        // needs its CoUninitialize as well.
        const HRESULT entered = ::CoInitialize(nullptr);
        // The thread is in a multithreaded apartment, where the object must not be handed out.
        // Nothing was entered, so nothing is to be undone, and OnGetObject falls back to the
        // default answer.
        if (entered == RPC_E_CHANGED_MODE) return nullptr;
        if (entered == E_OUTOFMEMORY) throw std::bad_alloc();
        if (FAILED(entered)) ThrowError(codes::GetObjectFailure);
        // Recorded at once: if a later step throws, the next request does not enter COM again and
        // the destructor still leaves it.
        comEntered_ = true;
    }
    ComPtr<IAccessible> standard;
    const HRESULT made =
        ::CreateStdAccessibleObject(control.window, OBJID_CLIENT, __uuidof(IAccessible), standard.put_void());
    if (made == E_OUTOFMEMORY) throw std::bad_alloc();
    if (FAILED(made) || !standard) ThrowError(codes::GetObjectFailure);
    // Takes over the reference the object starts with, so no AddRef is needed.
    object_ = new AccessibleImage(control, std::move(standard));
    return object_;
}

void AccessibleLink::Announce(const ImageControl& control, bool textChanged) noexcept {
    const DescriptionFacts facts = FactsOf(control.image);
    // The cheap way out, since this can run for many messages that change nothing. A new window
    // text shows in neither the facts nor the file name, so the caller has to report it through
    // `textChanged`.
    if (primed_ && !textChanged && facts == facts_ && control.image.fileName() == fileName_) return;
    try {
        // All three strings are built before a member changes; the moves below do not allocate.
        std::wstring name = AccessibleName(control);
        std::wstring description = AccessibleDescription(control.image);
        std::wstring fileName = control.image.fileName();
        // The first call just records the starting texts: nothing was known before, so there is no
        // change to announce.
        const bool announce = primed_;
        // Compared before the moves below overwrite the old texts. A WM_SETTEXT that leaves both
        // as they were raises no event.
        const bool nameChanged = name != name_, descriptionChanged = description != description_;
        name_ = std::move(name);
        description_ = std::move(description);
        fileName_ = std::move(fileName);
        facts_ = facts;
        primed_ = true;
        if (!announce) return;
        // Sent after the new texts are stored. OBJID_CLIENT is the id OnGetObject answers, so a
        // listener can use it to fetch this object.
        if (nameChanged) ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control.window, OBJID_CLIENT, CHILDID_SELF);
        if (descriptionChanged)
            ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control.window, OBJID_CLIENT, CHILDID_SELF);
    } catch (...) {
        // Out of memory: what was announced stays as it was, and the next message compares again.
    }
}

LRESULT OnGetObject(ImageControl& control, WPARAM flags, LPARAM objectId) {
    // The object id is a 32-bit value, whatever the rest of lParam holds.
    if (static_cast<LONG>(static_cast<DWORD>(objectId)) != OBJID_CLIENT)
        return ::DefWindowProcW(control.window, WM_GETOBJECT, flags, objectId);
    // No exception may leave a window procedure, so failures are reported and returned as an
    // HRESULT.
    try {
        AccessibleImage* object = control.accessible.Object(control);
        if (!object) return ::DefWindowProcW(control.window, WM_GETOBJECT, flags, objectId);
        // The result carries its own reference to the object; the link keeps the one it has.
        // Success is zero or positive, while a negative value is an HRESULT.
        const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), flags, static_cast<IAccessible*>(object));
        if (result < 0 && static_cast<HRESULT>(result) == E_OUTOFMEMORY) throw std::bad_alloc();
        if (result < 0) ThrowError(codes::GetObjectFailure);
        return result;
    } catch (...) {
        const std::uint32_t code = CurrentExceptionCode(codes::GetObjectMemory, codes::GetObjectFailure);
        ReportError(control, code);
        // The top byte of the code picks the answer: 0x01000005 >> 24 is 0x01 and gives
        // E_OUTOFMEMORY, any other top byte gives E_FAIL.
        return (code >> 24) == 0x01 ? E_OUTOFMEMORY : E_FAIL;
    }
}

// Does nothing for a window without a control. WM_SETTEXT is singled out because it forces the
// comparison of texts that Announce would otherwise skip.
void AnnounceAccessibleChanges(HWND window, UINT message) noexcept {
    if (ImageControl* control = ControlOf(window)) control->accessible.Announce(*control, message == WM_SETTEXT);
}

} // namespace wk::qzic
