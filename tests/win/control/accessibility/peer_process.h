#pragma once
// The screen-reader peer (a11y_peer.cpp) as a second process: started on a control's window,
// waited for while this thread keeps delivering its messages (the peer's requests reach the
// control as messages), and read back as "key=value" lines.
#include <windows.h>

#include <map>
#include <string>

namespace wk::qzic::test {

// A manual-reset event under a name unique to this process, for the peer to open.
class NamedEvent {
public:
    NamedEvent();
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    const std::wstring& name() const { return name_; }
    HANDLE get() const { return handle_; }

private:
    std::wstring name_;
    HANDLE handle_;
};

class Peer {
public:
    // Runs `a11y-peer MODE WINDOW OUT EXTRA...`.
    Peer(const wchar_t* mode, HWND window, const std::wstring& extra = L"");
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Delivers this thread's messages until `handle` is signalled or the peer ends; false then or
    // after 30 s.
    bool WaitFor(HANDLE handle);
    // Delivers messages until the peer has ended; its exit code (-1 when it could not start or
    // was stopped after 30 s). Then its lines.
    int Finish();
    const std::map<std::wstring, std::wstring>& lines() const { return lines_; }
    std::wstring operator[](const wchar_t* key) const;
    // Every value of a key that the peer wrote more than once, in order.
    const std::multimap<std::wstring, std::wstring>& all() const { return all_; }

private:
    PROCESS_INFORMATION process_{};
    std::wstring out_;
    std::map<std::wstring, std::wstring> lines_;
    std::multimap<std::wstring, std::wstring> all_;
};

} // namespace wk::qzic::test
