#pragma once
// Controls of the statically linked library with pictures put straight into their record, and
// memory canvases to draw them into and read the pixels back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "control/image_control.h"
#include "image/decoded_budget.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {

// A WMF recorded by GDI: window (0, 0, w, h) with `red` filled red.
UniqueMetafile RecordWmf(int w, int h, RECT red);
// An EMF with a frame of w × h pixels at 96 dpi, `red` filled red.
UniqueEnhMetafile RecordEmf(int w, int h, RECT red);

// The picture kinds a test puts into a control's record.
void GiveRaster(ImageControl& control, int width, int height, std::uint32_t dpi,
                const std::function<COLORREF(int x, int y)>& pixel);
void GiveWmf(ImageControl& control, UniqueMetafile wmf, MetafileRect bounds, std::int32_t unitsPerInch);
void GiveEmf(ImageControl& control, UniqueEnhMetafile emf, MetafileRect bounds, std::int32_t unitsPerInch);

// Another budget for decoded bitmaps while it lives.
class BudgetScope {
public:
    explicit BudgetScope(std::uint64_t bytes) : saved_(DecodedBudgetNow().limit) { SetDecodedBudget(bytes); }
    ~BudgetScope() { SetDecodedBudget(saved_); }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    std::uint64_t saved_;
};

class PaintTest : public ControlTest {
protected:
    void SetUp() override {
        window = CreateControl(1, RECT{0, 0, 100, 200});
        ASSERT_NE(window, nullptr);
    }
    ImageControl& control() { return ObjectOf(window); }
    void PrintClient(const Canvas& canvas, LPARAM options = PRF_CLIENT) {
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), options);
    }
    void Resize(int width, int height) {
        ::SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void ShowAndPaint();
    HWND window = nullptr;
};

} // namespace wk::qzic::test
