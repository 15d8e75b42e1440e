#pragma once
// A control loaded through the load request and printed into a canvas of its picture's size at 1:1.
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/control_fixture.h"

#include <memory>
#include <vector>

namespace wk::qzic::test {

class LoadedPictureTest : public ControlTest {
protected:
    // Loads the bytes into a fresh control the size of its picture and prints it at 1:1.
    void LoadAndPrint(const std::vector<std::uint8_t>& bytes) {
        if (control) ::DestroyWindow(control);
        control = CreateControl(1, RECT{0, 0, 50, 50});
        ASSERT_EQ(LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
        const LRESULT size = ::SendMessageW(control, ICM_GETSIZE, 0, 0);
        width = LOWORD(size);
        height = HIWORD(size);
        ::SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        canvas = std::make_unique<Canvas>(width, height);
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas->dc()), PRF_CLIENT);
        EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    }
    HWND control = nullptr;
    int width = 0, height = 0;
    std::unique_ptr<Canvas> canvas;
};

} // namespace wk::qzic::test
