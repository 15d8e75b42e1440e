// The error constants of the public header are the values a host reads with GetICErrorCode
// after the ICN_ERROR notification, for requests that every build rejects the same way.
#include "tests/win/support/control_fixture.h"

#include "include/qz34_ic.h"

namespace wk::qzic::test {
namespace {

struct RejectedRequest {
    const char* what;
    UINT message;
    LPARAM lParam;
    LRESULT result;
    DWORD code;
};

// A load request of 71 bytes: one short of the smallest valid record.
ICLoadRequest ShortLoadRequest() {
    ICLoadRequest request{};
    request.size = sizeof request - 1;
    return request;
}

using PublicCodes = ControlTest;

TEST_F(PublicCodes, RejectedRequestsReportTheHeadersCodes) {
    ICLoadRequest tooShort = ShortLoadRequest();
    const RejectedRequest cases[] = {
        {"reserved 1125", ICM_RESERVED_1125, 0, 0, IC_ERROR_NOT_SUPPORTED},
        {"reserved 1133", ICM_RESERVED_1133, 0, 0, IC_ERROR_NOT_SUPPORTED},
        {"load without a record", ICM_LOAD, 0, 0, IC_ERROR_LOAD_BAD_REQUEST},
        {"load with a 71-byte record", ICM_LOAD, reinterpret_cast<LPARAM>(&tooShort), 0, IC_ERROR_LOAD_BAD_REQUEST},
        {"block load without a block", ICM_LOADBLOCK, 0, 0, IC_ERROR_LOADBLOCK_NO_SOURCE},
        {"page 0 of an empty control", ICM_SELECTPAGE, 0, 0, IC_ERROR_PAGE_OUT_OF_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND control = CreateControl();
        ASSERT_NE(control, nullptr);
        parent.ClearNotices();
        EXPECT_EQ(::SendMessageW(control, c.message, 0, c.lParam), c.result);
        EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u);
        EXPECT_EQ(::GetICErrorCode(), c.code);
        ::DestroyWindow(control);
    }
}

TEST_F(PublicCodes, NoErrorReadsAsNone) { EXPECT_EQ(::GetICErrorCode(), static_cast<DWORD>(IC_ERROR_NONE)); }

} // namespace
} // namespace wk::qzic::test
