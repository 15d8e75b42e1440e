#include "tests/win/control/accessibility/peer_process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wk::qzic::test {

namespace {

std::wstring Widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

std::wstring UniqueName(const wchar_t* stem) {
    static int counter = 0;
    return std::wstring(stem) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

constexpr DWORD PatienceMs = 30000;

// One wait of at most 100 ms, then every waiting message.
DWORD WaitOnce(DWORD count, const HANDLE* handles) {
    const DWORD wait = ::MsgWaitForMultipleObjects(count, handles, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return wait;
}

} // namespace

NamedEvent::NamedEvent() : name_(UniqueName(L"qzic-a11y")), handle_(::CreateEventW(nullptr, TRUE, FALSE, name_.c_str())) {}
NamedEvent::~NamedEvent() {
    if (handle_) ::CloseHandle(handle_);
}

Peer::Peer(const wchar_t* mode, HWND window, const std::wstring& extra) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    out_ = std::wstring(folder) + UniqueName(L"a11y") + L".txt";
    std::wstring line = L"\"" + Widen(QZIC_A11Y_PEER) + L"\" " + mode + L" " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + L" \"" + out_ + L"\" " + extra;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        process_ = {};
    else
        ::CloseHandle(process_.hThread);
}

Peer::~Peer() {
    if (process_.hProcess) {
        ::TerminateProcess(process_.hProcess, 99);
        ::CloseHandle(process_.hProcess);
    }
    ::DeleteFileW(out_.c_str());
}

bool Peer::WaitFor(HANDLE handle) {
    if (!process_.hProcess) return false;
    const HANDLE handles[] = {handle, process_.hProcess};
    const DWORD deadline = ::GetTickCount() + PatienceMs;
    while (::GetTickCount() < deadline) {
        const DWORD wait = WaitOnce(2, handles);
        if (wait == WAIT_OBJECT_0) return true;
        if (wait == WAIT_OBJECT_0 + 1) return false;
    }
    return false;
}

int Peer::Finish() {
    if (!process_.hProcess) return -1;
    const DWORD deadline = ::GetTickCount() + PatienceMs;
    int code = -1;
    while (::GetTickCount() < deadline) {
        if (WaitOnce(1, &process_.hProcess) == WAIT_OBJECT_0) {
            DWORD exit = 0;
            ::GetExitCodeProcess(process_.hProcess, &exit);
            code = static_cast<int>(exit);
            break;
        }
    }
    ::TerminateProcess(process_.hProcess, 99);
    ::CloseHandle(process_.hProcess);
    process_ = {};

    std::ifstream file(std::filesystem::path(out_), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    std::wistringstream input(text);
    for (std::wstring row; std::getline(input, row);) {
        if (!row.empty() && row.back() == L'\r') row.pop_back();
        const std::size_t equals = row.find(L'=');
        if (equals == std::wstring::npos) continue;
        lines_[row.substr(0, equals)] = row.substr(equals + 1);
        all_.emplace(row.substr(0, equals), row.substr(equals + 1));
    }
    return code;
}

std::wstring Peer::operator[](const wchar_t* key) const {
    const auto found = lines_.find(key);
    return found == lines_.end() ? L"(missing)" : found->second;
}

} // namespace wk::qzic::test
