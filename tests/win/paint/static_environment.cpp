// The loaded-pixel tests linked with the static library instead of the DLL, so that they can run
// under a budget for decoded bitmaps set by QZIC_TEST_DECODED_BUDGET.
#include "tests/win/image/static_library.h"

namespace {
::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new wk::qzic::test::StaticLibrary);
}
