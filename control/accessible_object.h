#pragma once
// The control as a screen reader sees it: WM_GETOBJECT for the client area answers with an
// IAccessible that wraps the system's standard object for the window and gives the control's
// own role, name, description, state and location. Name and description changes are announced
// through NotifyWinEvent after the message that caused them.
#include "control/accessible_text.h"

#include <windows.h>

#include <string>

namespace wk::qzic {

class ImageControl;
class AccessibleImage;

// The control's side of the link to its accessible object, a member of ImageControl. The object
// is made on the first request and kept; when the control goes, the object is disconnected: a
// client that still holds it gets CO_E_OBJNOTCONNECTED from every call.
class AccessibleLink {
public:
    AccessibleLink() noexcept = default;
    ~AccessibleLink();
    AccessibleLink(const AccessibleLink&) = delete;
    AccessibleLink& operator=(const AccessibleLink&) = delete;

    // The object, made when missing; null when the thread lives in the multithreaded apartment,
    // where calls would arrive on other threads (the system's own object serves then).
    AccessibleImage* Object(ImageControl& control);

    // Compares name and description with what was last announced and raises
    // EVENT_OBJECT_NAMECHANGE and EVENT_OBJECT_DESCRIPTIONCHANGE for what differs. The first
    // call only takes note. Never fails: a failure leaves the announcement for the next message.
    void Announce(const ImageControl& control, bool textChanged) noexcept;

private:
    AccessibleImage* object_ = nullptr; // one reference
    bool comEntered_ = false;           // this link entered the thread's apartment and leaves it
    bool primed_ = false;
    DescriptionFacts facts_;
    std::wstring fileName_;
    std::wstring name_;
    std::wstring description_;
};

// WM_GETOBJECT. Other object ids, UI Automation's included, go to DefWindowProcW.
LRESULT OnGetObject(ImageControl& control, WPARAM flags, LPARAM objectId);

// Runs after every message a control dispatches; `window` is the control's window, whose
// control may be gone by now.
void AnnounceAccessibleChanges(HWND window, UINT message) noexcept;

} // namespace wk::qzic
