#pragma once
// For tests that link the library statically: registers the "IC34" class for this executable,
// as process attach does for the DLL. QZIC_TEST_DECODED_BUDGET=N runs the tests with a budget of
// N bytes for decoded bitmaps, so that pictures are dropped and decoded again between uses.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "control/window_class.h"
#include "image/decoded_budget.h"

#include <cstdlib>

namespace wk::qzic::test {

class StaticLibrary : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(AttachLibrary(::GetModuleHandleW(nullptr)));
        if (const char* budget = std::getenv("QZIC_TEST_DECODED_BUDGET"))
            SetDecodedBudget(std::strtoull(budget, nullptr, 10));
    }
    void TearDown() override { DetachLibrary(); }
};

inline ImageControl& ObjectOf(HWND control) { return *ControlOf(control); }

} // namespace wk::qzic::test
