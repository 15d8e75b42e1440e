// The error slot's rules with distinct codes on plain windows: the oldest unread code wins, and a
// window that is gone passes its code on to the next that reports.
#include <gtest/gtest.h>

#include "control/error_report.h"
#include "tests/win/support/control_fixture.h"

#include <windows.h>

namespace wk::qzic::test {
namespace {

// The library's slot rules, checked with distinct codes on plain windows.
class SlotRules : public ::testing::Test {
protected:
    void SetUp() override { TakeErrorCode(); }
    void TearDown() override { TakeErrorCode(); }
    HWND Child(UINT id) {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent.get(),
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
    ParentWindow parent;
};

TEST_F(SlotRules, OldestUnreadCodeWinsAndDeadWindowsPassTheirsOn) {
    HWND a = Child(1), b = Child(2);
    ReportWindowError(a, 0x0C030009);
    ReportWindowError(b, 0x0A031000);
    EXPECT_EQ(parent.NoticesWith(0x702).size(), 1u);
    EXPECT_EQ(TakeErrorCode(), 0x030009u);

    ReportWindowError(a, 0x03030008);
    ::DestroyWindow(a);
    ReportWindowError(b, 0x0A031000);
    const auto notices = parent.NoticesWith(0x702);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].control, b);
    EXPECT_EQ(TakeErrorCode(), 0x030008u) << "the dead window's code is kept";
    ReportWindowError(b, 0);
    EXPECT_EQ(TakeErrorCode(), 0u);
    ::DestroyWindow(b);
}

} // namespace
} // namespace wk::qzic::test
