#pragma once
// For tests that link the library statically: registers the "IC34" class for this executable,
// as process attach does for the DLL.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "control/window_class.h"

namespace wk::qzic::test {

class StaticLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AttachLibrary(::GetModuleHandleW(nullptr))); }
    void TearDown() override { DetachLibrary(); }
};

inline ImageControl& ObjectOf(HWND control) { return *ControlOf(control); }

} // namespace wk::qzic::test
