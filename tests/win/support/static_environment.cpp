// Tests of the DLL linked with the static library instead, so that they can run
// under a budget for decoded bitmaps set by QZIC_TEST_DECODED_BUDGET.
#include "tests/win/support/static_library.h"

namespace {
::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new wk::qzic::test::StaticLibrary);
}
