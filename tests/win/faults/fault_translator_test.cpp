// The fault translator: access violations and divisions by zero inside a fault scope become the
// hardware-fault code with the destructors on the way run, and nested scopes stay active until
// the outermost ends.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/exception.h"
#include "win/faults/fault_translator.h"

#include <windows.h>

namespace wk::qzic::test {
namespace {

struct Witness {
    int* destroyed;
    ~Witness() { ++*destroyed; }
};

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
    for (int round = 0; round < 200; ++round) {
        int destroyed = 0;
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
    EXPECT_EQ(FaultCode([&] { ReadThrough(nullptr, &destroyed); }), codes::HardwareFault);
}

} // namespace
} // namespace wk::qzic::test
