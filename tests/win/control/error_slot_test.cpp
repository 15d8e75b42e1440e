// The process-wide error slot: one notification per unread code, the category dropped for the
// host, the oldest unread code kept against other controls, and a parent that is gone.
#include "tests/win/support/control_fixture.h"

#include "include/qz34_ic.h"

namespace wk::qzic::test {
namespace {

// Message 1125 is reserved: it reports 0x0B031400 and so drives the error slot from outside.
void Reserved(HWND control) { EXPECT_EQ(::SendMessageW(control, ICM_RESERVED_1125, 0, 0), 0); }

using ErrorSlot = ControlTest;

TEST_F(ErrorSlot, ReportSendsOneNotificationAndCodeLosesItsCategory) {
    HWND control = CreateControl(9);
    EXPECT_EQ(GetICErrorCode(), 0u);
    Reserved(control);
    ASSERT_EQ(parent.notices().size(), 1u);
    const Notice n = parent.notices()[0];
    EXPECT_EQ(n.code, ICN_ERROR);
    EXPECT_EQ(n.id, 9);
    EXPECT_EQ(n.control, control);
    EXPECT_TRUE(n.sent);
    // The top byte of 0x0B031400 is dropped, which leaves 0x031400. The second read finds the slot
    // empty.
    EXPECT_EQ(GetICErrorCode(), 0x031400u);
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(ErrorSlot, SecondErrorOfSameControlBeforeReadIsNotSent) {
    HWND control = CreateControl();
    Reserved(control);
    Reserved(control);
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
    EXPECT_EQ(GetICErrorCode(), 0x031400u);
    // The read just before freed the slot, so this third report is sent and makes two notices in
    // all.
    Reserved(control);
    EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 2u);
}

TEST_F(ErrorSlot, LiveControlKeepsTheSlotAgainstAnother) {
    HWND a = CreateControl(1), b = CreateControl(2);
    Reserved(a);
    Reserved(b);
    const auto notices = parent.NoticesWith(ICN_ERROR);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].control, a);
}

TEST_F(ErrorSlot, DestroyedControlHandsItsUnreadCodeToTheNextReporter) {
    HWND a = CreateControl(1), b = CreateControl(2);
    Reserved(a);
    ::DestroyWindow(a);
    // Drops the first control's own notice, so what is counted next comes from the second.
    parent.ClearNotices();
    Reserved(b);
    const auto notices = parent.NoticesWith(ICN_ERROR);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].control, b);
    EXPECT_EQ(notices[0].id, 2);
    EXPECT_EQ(GetICErrorCode(), 0x031400u);
}

TEST_F(ErrorSlot, ReportWithParentGoneDoesNotFail) {
    ParentWindow other;
    RECT rc{0, 0, 10, 10};
    HWND control = ::CreateImageControl(other.get(), 1, &rc);
    ::SetParent(control, nullptr);
    Reserved(control);
    // The code is stored although the original parent is no longer there to be told.
    EXPECT_EQ(GetICErrorCode(), 0x031400u);
    ::DestroyWindow(control);
}

} // namespace
} // namespace wk::qzic::test
