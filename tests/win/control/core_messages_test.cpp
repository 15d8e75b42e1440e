// The control's own messages: the style word and its pairs, what an empty control answers, the
// reserved messages, and the non-client paint the style asks for.
#include "tests/win/support/control_access.h"
#include "tests/win/support/control_fixture.h"

#include "control/image_control.h"
#include "include/qz34_ic.h"

namespace wk::qzic::test {
namespace {

// Counts the paints a control receives, then hands every message to the control.
class PaintCounter {
public:
    // Procedure finds its object through this property, so it is set before the procedure is
    // swapped in. The destructor goes the other way round: it restores the procedure, then removes
    // the property.
    explicit PaintCounter(HWND control) : control_(control) {
        ::SetPropW(control, L"PaintCounter", this);
        previous_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::Procedure)));
    }
    ~PaintCounter() {
        ::SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        ::RemovePropW(control_, L"PaintCounter");
    }
    int paints = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<PaintCounter*>(::GetPropW(window, L"PaintCounter"));
        if (message == WM_PAINT) ++self->paints;
        return ::CallWindowProcW(self->previous_, window, message, wParam, lParam);
    }
    HWND control_;
    WNDPROC previous_ = nullptr;
};

class CoreMessages : public ControlTest {
protected:
    // A hidden window gets no WM_PAINT, and a first paint still pending would be counted as a
    // redraw, so the window is shown, updated and pumped here.
    void SetUp() override {
        ::ShowWindow(parent.get(), SW_SHOW);
        control = CreateControl();
        ASSERT_NE(control, nullptr);
        ::ShowWindow(control, SW_SHOW);
        ::UpdateWindow(control);
        PumpMessages();
    }
    std::uint32_t Style() { return static_cast<std::uint32_t>(::SendMessageW(control, ICM_GETSTYLE, 0, 0)); }
    ImageControl& Object() { return *ControlObjectOf(control); }
    HWND control = nullptr;
};

TEST_F(CoreMessages, SetStyleSetsOneBitOfEachPairAndReturnsTheOldWord) {
    struct Case { WPARAM request; std::uint32_t after; bool redraws; };
    // The rows run in order on one control, so a row starts from the word the row before it left.
    // For example, 0x0020 takes 0x5299 to 0x52A9 by trading bit 0x0010 for 0x0020, and 0x0030 then
    // brings 0x0010 back.
    const Case cases[] = {
        {0x0000, 0x5299, false}, // nothing asked: nothing changes
        {0x0020, 0x52A9, true},  // placeholder on, image off
        {0x0030, 0x5299, true},  // both of a pair: the default's bit wins
        {0x0002, 0x529A, true},
        {0x0003, 0x5299, true},
        {0x0004, 0x5295, true},
        {0x000C, 0x5299, true},
        {0x0400, 0x5499, false}, // keyboard bits do not touch the picture
        {0x0600, 0x5299, false},
        {0x0800, 0x4A99, true},
        {0x1800, 0x5299, true},
        {0x2000, 0x3299, false},
        {0x6000, 0x5299, false},
        {0x0100, 0x5299, false}, // no pair
    };
    for (const Case& c : cases) {
        // A new counter starts at 0 for this row and unhooks itself at the end of the pass.
        PaintCounter counter(control);
        const std::uint32_t before = Style();
        EXPECT_EQ(static_cast<std::uint32_t>(::SendMessageW(control, ICM_SETSTYLE, c.request, 0)), before);
        EXPECT_EQ(Style(), c.after) << std::hex << c.request;
        // Nothing is pumped in this loop, so a counted paint must have happened while ICM_SETSTYLE
        // was being handled.
        EXPECT_EQ(counter.paints > 0, c.redraws) << std::hex << c.request;
    }
}

TEST_F(CoreMessages, ClipboardPairChangeForgetsTheExtraFormat) {
    Object().extraClipFormat = 0xC123;
    ::SendMessageW(control, ICM_SETSTYLE, 0x4000, 0); // already the system clipboard
    EXPECT_EQ(Object().extraClipFormat, 0xC123u);
    ::SendMessageW(control, ICM_SETSTYLE, 0x2000, 0);
    // 0x4000 was already set in 0x5299, so asking for it changed no bit and kept the value. 0x2000
    // flips the pair, and that change clears the field.
    EXPECT_EQ(Object().extraClipFormat, 0u);
}

TEST_F(CoreMessages, EmptyControlAnswers) {
    EXPECT_EQ(::SendMessageW(control, ICM_GETSTYLE, 0, 0), 0x5299);
    EXPECT_EQ(::SendMessageW(control, ICM_GETRESOLUTION, 0, 0), 96);
    EXPECT_EQ(::SendMessageW(control, ICM_GETEXPORTFILTERS, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(control, ICM_GETFILTERPOS, 0, 0), 0);
    // Zero tells the system that the background was not erased.
    EXPECT_EQ(::SendMessageW(control, WM_ERASEBKGND, 0, 0), 0);
    // Clearing an empty control counts as no error, which the code read on the next line confirms.
    EXPECT_EQ(::SendMessageW(control, WM_CLEAR, 0, 0), 0);
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(CoreMessages, ReservedMessagesReportNotSupported) {
    for (UINT message : {ICM_RESERVED_1125, ICM_RESERVED_1127, ICM_RESERVED_1132, ICM_RESERVED_1133}) {
        parent.ClearNotices();
        EXPECT_EQ(::SendMessageW(control, message, 1, 2), 0);
        ASSERT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u) << message;
        // This read also empties the error slot. Without it the next round's report would send no
        // notice and the count of 1 would fail.
        EXPECT_EQ(GetICErrorCode(), 0x031400u) << message;
    }
}

// The non-client area is the system's only with 0x0004 set and 0x0800 clear.
TEST_F(CoreMessages, NonClientPaintFollowsTheStyleWord) {
    // Created straight from the class with WS_BORDER, so that there is a non-client edge to draw.
    HWND bordered = ::CreateWindowExW(0, IC_CLASS_NAME, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 50, 50,
                                      parent.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(bordered, nullptr);
    // A window DC covers the border as well as the client area, so pixel (0, 0) is the corner of
    // the frame.
    HDC dc = ::GetWindowDC(bordered);
    const COLORREF marker = RGB(1, 2, 3);
    struct Case { WPARAM style; bool systemDraws; };
    // The requests add up: the last one leaves 0x0004 set from the row before, so it is 0x0800
    // that stops the system's drawing.
    for (const Case c : {Case{0x0008, false}, Case{0x0004, true}, Case{0x0800, false}}) {
        ::SendMessageW(bordered, ICM_SETSTYLE, c.style, 0);
        ::SetPixel(dc, 0, 0, marker);
        ::SendMessageW(bordered, WM_NCPAINT, 1, 0);
        // A marker that survives WM_NCPAINT means that nothing was drawn over the corner.
        EXPECT_EQ(::GetPixel(dc, 0, 0) != marker, c.systemDraws) << std::hex << c.style;
    }
    ::ReleaseDC(bordered, dc);
}

} // namespace
} // namespace wk::qzic::test
