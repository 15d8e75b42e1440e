#pragma once
// Shared fixture for tests under Wine: a top-level parent window that records the WM_COMMAND
// notifications of its controls (sent and posted, in arrival order), and a message pump.
#include <gtest/gtest.h>

#include <windows.h>

#include "include/qz34_ic.h"

#include <cstdint>
#include <vector>

namespace wk::qzic::test {

struct Notice {
    HWND control;
    std::uint16_t id;
    std::uint16_t code;
    bool sent; // true when it arrived through SendMessage
};

class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    HWND get() const { return window_; }
    const std::vector<Notice>& notices() const { return notices_; }
    void ClearNotices() { notices_.clear(); }
    // Notices with the given code.
    std::vector<Notice> NoticesWith(std::uint16_t code) const;

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);
    HWND window_ = nullptr;
    std::vector<Notice> notices_;
};

// Delivers every message waiting for this thread.
void PumpMessages();

// Message 1626 in its memory form over the bytes; the message's result.
inline LRESULT LoadBytes(HWND control, const std::vector<std::uint8_t>& bytes) {
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    request.data = reinterpret_cast<std::uintptr_t>(bytes.data());
    request.length = static_cast<DWORD>(bytes.size());
    return ::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request));
}

// A parent window and controls created in it, destroyed with the fixture. Inline, so that it
// binds to the DLL or to the static library, whichever the test links.
class ControlTest : public ::testing::Test {
protected:
    void TearDown() override {
        PumpMessages();
        ::GetICErrorCode(); // leave no error behind
    }
    HWND CreateControl(UINT id = 1, RECT rect = {10, 20, 110, 220}) {
        return ::CreateImageControl(parent.get(), id, &rect);
    }
    ParentWindow parent;
};

} // namespace wk::qzic::test
