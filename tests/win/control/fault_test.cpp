// The fault translator: access violations and divisions by zero become the hardware-fault code,
// nested scopes stay active until the outermost ends; and the error slot's rules.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "win/faults/fault_translator.h"
#include "tests/win/support/control_fixture.h"

#include <windows.h>

namespace wk::qzic::test {
namespace {

// Counts through a pointer to the caller's variable, so the result can be read after unwinding has
// destroyed the object.
struct Witness {
    int* destroyed;
    ~Witness() { ++*destroyed; }
};

// Kept out of line so that the fault happens in a frame of its own with a destructor to unwind.
// The volatile pointer keeps the read from being dropped.
__attribute__((noinline)) int ReadThrough(volatile int* pointer, int* destroyed) {
    Witness w{destroyed};
    return *pointer;
}

__attribute__((noinline)) int Divide(int numerator, int denominator, int* destroyed) {
    Witness w{destroyed};
    volatile int n = numerator, d = denominator; // keeps the idiv from being folded away
    volatile int quotient = n / d;
    return quotient;
}

class FaultTranslator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallFaultTranslator()); }
};

// The code that a fault inside an entry point turns into, with the destructors that ran.
std::uint32_t FaultCode(auto&& work) {
    FaultScope scope;
    try {
        work();
    } catch (const wk::exception& e) {
        return e.code;
    }
    return 0;
}

TEST_F(FaultTranslator, AccessViolationAndDivisionBecomeHardwareFaultCode) {
    // Repeated, because translation must still work after earlier faults have been caught.
    for (int round = 0; round < 200; ++round) {
        int destroyed = 0;
        // Windows keeps the lowest addresses unmapped, so reading at 16 faults just as null would.
        EXPECT_EQ(FaultCode([&] { ReadThrough(reinterpret_cast<volatile int*>(16), &destroyed); }),
                  codes::HardwareFault);
        EXPECT_EQ(FaultCode([&] { Divide(1, 0, &destroyed); }), codes::HardwareFault);
        ASSERT_EQ(destroyed, 2) << "destructors between the fault and the handler must run";
    }
}

TEST_F(FaultTranslator, NestedScopesStayActiveUntilTheOutermostEnds) {
    int destroyed = 0;
    FaultScope outer;
    { FaultScope inner; }
    // The inner scope has already ended, and the fault is still translated while the outer one is
    // open.
    EXPECT_EQ(FaultCode([&] { ReadThrough(nullptr, &destroyed); }), codes::HardwareFault);
}

// The library's slot rules, checked with distinct codes on plain windows.
class SlotRules : public ::testing::Test {
protected:
    void SetUp() override { TakeErrorCode(); }
    void TearDown() override { TakeErrorCode(); }
    // A plain STATIC child will do, as a report needs just a window with a parent and an id. For a
    // child window the id travels in the menu argument.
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
    // The first code holds the slot, so the second report sends nothing, and the read gives
    // 0x0C030009 without its top byte.
    EXPECT_EQ(parent.NoticesWith(0x702).size(), 1u);
    EXPECT_EQ(TakeErrorCode(), 0x030009u);

    ReportWindowError(a, 0x03030008);
    ::DestroyWindow(a);
    ReportWindowError(b, 0x0A031000);
    const auto notices = parent.NoticesWith(0x702);
    // One notice from the first round, one from the second report of a, and one from b after a was
    // destroyed.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].control, b);
    EXPECT_EQ(TakeErrorCode(), 0x030008u) << "the dead window's code is kept";
    // Reporting 0 stores nothing, so the slot still reads as empty.
    ReportWindowError(b, 0);
    EXPECT_EQ(TakeErrorCode(), 0u);
    ::DestroyWindow(b);
}

} // namespace
} // namespace wk::qzic::test
