// The page messages on multi-page TIFFs: counts, selection with its size, notification and
// description, the out-of-range error, the reset on load, and the imaging component's frame of a
// page agreeing with the page the TIFF decoder reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "control/accessible_text.h"
#include "control/image_control.h"
#include "image/decoded_bitmap.h"
#include "image/decoded_budget.h"
#include "image/image_content.h"
#include "image/image_fields.h"
#include "image/wic_decode.h"
#include "formats/raster/dib_stride.h"
#include "tests/native/tiff/tiff_builder.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {
namespace {

// The library is attached for this executable by own_tiff_load_test.cpp.

using tiff::test::TiffBuilder;

// One grey IFD of w × h at `dpi`, every sample `value`; NewSubfileType `subfile` when not 0.
void GreyIfd(TiffBuilder& b, std::uint32_t w, std::uint32_t h, std::uint32_t dpi, std::uint8_t value,
             std::uint32_t subfile = 0) {
    // TIFF wants the entries of an IFD in ascending tag order, so 254 goes in ahead of the image's
    // own tags. Resolution unit 2 in tag 296 is the inch, which makes the two rationals dots per
    // inch.
    if (subfile != 0) b.Long(254, subfile);
    b.Image(w, h, 8, 1, 1).Rational(282, dpi, 1).Rational(283, dpi, 1).Short(296, 2);
    b.Strip(std::vector<std::uint8_t>(std::size_t{w} * h, value));
}

// Page 0: 20 × 10 at 100 dpi, grey 10; a 5 × 4 thumbnail; page 1: 8 × 30 at 300 dpi, grey 200;
// page 2: 16 × 16 at 72 dpi, grey 90.
std::vector<std::uint8_t> ThreePagesAndAThumbnail() {
    TiffBuilder b;
    GreyIfd(b, 20, 10, 100, 10);
    // Subfile type 1 marks a reduced-resolution image, so the chain has four IFDs but only three
    // pages.
    GreyIfd(b.NextIfd(), 5, 4, 96, 255, 1);
    GreyIfd(b.NextIfd(), 8, 30, 300, 200);
    GreyIfd(b.NextIfd(), 16, 16, 72, 90);
    return b.Build();
}

std::vector<std::uint8_t> OnePage() {
    TiffBuilder b;
    GreyIfd(b, 4, 4, 96, 0);
    return b.Build();
}

// Reads the first of the pixel's three bytes, which are equal for grey. Rows are padded to four
// bytes: at width 7 a row is 24 bytes, so (6, 4) lies at 4 * 24 + 18 = 114. A bitmap that is no
// DIB section gives -1, which no grey value equals.
int GreyAt(HBITMAP bitmap, int x, int y) {
    DIBSECTION dib{};
    if (::GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) return -1;
    return static_cast<const std::uint8_t*>(dib.dsBm.bmBits)[y * DibStride(dib.dsBm.bmWidth, 24) + 3 * x];
}

// Each test starts with the three-page file loaded, page 0 shown and no notices recorded. The
// control's id, 7, is what the notices are checked for.
class PageMessages : public ControlTest {
protected:
    void SetUp() override {
        window = CreateControl(7);
        ASSERT_NE(window, nullptr);
        bytes = ThreePagesAndAThumbnail();
        ASSERT_EQ(LoadBytes(window, bytes), 1);
        // Posted notices of the load must arrive before the list is cleared, or they would be
        // counted in the test.
        PumpMessages();
        parent.ClearNotices();
    }
    ImageControl& control() { return ObjectOf(window); }
    LRESULT Send(UINT message, WPARAM w = 0) { return ::SendMessageW(window, message, w, 0); }
    HWND window = nullptr;
    std::vector<std::uint8_t> bytes;
};

TEST_F(PageMessages, EachPageShowsItsOwnSizeResolutionAndPixels) {
    struct Page {
        WPARAM index;
        std::int32_t width, height;
        LRESULT dpi;
        int grey;
    };
    EXPECT_EQ(Send(ICM_GETPAGECOUNT), 3);
    // Page 0 is already shown after the load, so it comes last to make every selection a real
    // change.
    for (const Page p : {Page{1, 8, 30, 300, 200}, Page{2, 16, 16, 72, 90}, Page{0, 20, 10, 100, 10}}) {
        SCOPED_TRACE(p.index);
        ASSERT_EQ(Send(ICM_SELECTPAGE, p.index), 1);
        EXPECT_EQ(Send(ICM_GETPAGE), static_cast<LRESULT>(p.index));
        EXPECT_EQ(control().image.raster().width, p.width);
        EXPECT_EQ(control().image.raster().height, p.height);
        EXPECT_EQ(Send(ICM_GETRESOLUTION), p.dpi);
        const DecodedBitmapUse shown(control().image, DecodedKeep::Cached);
        // The bottom right pixel, such as (7, 29) on page 1, is right only if the bitmap has the
        // page's full size.
        EXPECT_EQ(GreyAt(shown.get(), p.width - 1, p.height - 1), p.grey);
    }
}

TEST_F(PageMessages, APageChangeNotifiesTheParentAndTheDescriptionNamesThePage) {
    struct Step {
        const char* what;
        WPARAM page;
        LRESULT result;
        std::size_t pageNotices;
        std::size_t errorNotices;
        DWORD code;
        const wchar_t* pagePart;
    };
    // The rows run in order on one control, each starting from the page the last one left. A
    // refused index leaves page 3 of 3 in the description, which counts from 1 where the message
    // counts from 0. The index 1 << 32 would become the valid page 0 if cut to 32 bits, so its
    // refusal shows that the whole value is compared.
    const Step steps[] = {
        {"another page", 2, 1, 1, 0, IC_ERROR_NONE, L"page 3 of 3"},
        {"the page shown", 2, 1, 0, 0, IC_ERROR_NONE, L"page 3 of 3"},
        {"past the last page", 3, 0, 0, 1, IC_ERROR_PAGE_OUT_OF_RANGE, L"page 3 of 3"},
        {"an index past 32 bits", WPARAM{1} << 32, 0, 0, 1, IC_ERROR_PAGE_OUT_OF_RANGE, L"page 3 of 3"},
        {"back to the first", 0, 1, 1, 0, IC_ERROR_NONE, L"page 1 of 3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        parent.ClearNotices();
        EXPECT_EQ(Send(ICM_SELECTPAGE, s.page), s.result);
        // The page notice is posted, not sent, so it reaches the parent only once messages are
        // pumped.
        PumpMessages();
        const auto changed = parent.NoticesWith(ICN_PAGECHANGED);
        EXPECT_EQ(changed.size(), s.pageNotices);
        for (const Notice& n : changed) {
            EXPECT_EQ(n.id, 7);
            EXPECT_FALSE(n.sent);
        }
        EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), s.errorNotices);
        EXPECT_EQ(::GetICErrorCode(), s.code);
        EXPECT_NE(AccessibleDescription(control().image).find(s.pagePart), std::wstring::npos);
    }
}

TEST_F(PageMessages, LoadingAnythingShowsPageZeroAndOnePagePicturesSayNoPage) {
    // Leaving page 0 first makes the reset by the next load visible.
    ASSERT_EQ(Send(ICM_SELECTPAGE, 2), 1);
    ASSERT_EQ(LoadBytes(window, bytes), 1);
    EXPECT_EQ(Send(ICM_GETPAGE), 0);
    EXPECT_EQ(control().image.raster().width, 20);
    // Page 1 does not exist in the picture loaded next, so a kept index would be out of range
    // there.
    ASSERT_EQ(Send(ICM_SELECTPAGE, 1), 1);
    const auto single = OnePage();
    ASSERT_EQ(LoadBytes(window, single), 1);
    EXPECT_EQ(Send(ICM_GETPAGECOUNT), 1);
    EXPECT_EQ(Send(ICM_GETPAGE), 0);
    EXPECT_EQ(AccessibleDescription(control().image).find(L"page"), std::wstring::npos);
    ::SendMessageW(window, WM_CLEAR, 0, 0);
    EXPECT_EQ(Send(ICM_GETPAGECOUNT), 0);
    // An empty control still answers page 0, so only the count tells it from a control showing its
    // first page.
    EXPECT_EQ(Send(ICM_GETPAGE), 0);
}

// The imaging component numbers every IFD of the chain, the thumbnail too: page 1 is its frame 2.
TEST_F(PageMessages, TheImagingComponentsFrameOfAPageIsTheSameImage) {
    ASSERT_EQ(Send(ICM_SELECTPAGE, 1), 1);
    // Frame 0 is page 0, frame 1 the thumbnail and frame 2 page 1.
    ASSERT_EQ(control().image.raster().frame, 2u);
    // A separate record is filled from the same bytes, so nothing the control has read can leak
    // into the comparison.
    ImageContent wic;
    ReadFrameProperties(wic, bytes.data(), bytes.size(), control().image.raster().frame);
    EXPECT_EQ(wic.raster().width, control().image.raster().width);
    EXPECT_EQ(wic.raster().height, control().image.raster().height);
    EXPECT_EQ(wic.raster().resolution, control().image.raster().resolution);
    EXPECT_EQ(wic.raster().frameCount, 4u);
}

// Two pages of one size: the second is decoded into the section of the first, which then holds
// the second page's pixels only (cleared first, padding too), and the budget counts it once.
TEST_F(PageMessages, APageOfTheSameSizeIsDecodedIntoTheSectionOfTheLast) {
    TiffBuilder b;
    GreyIfd(b, 7, 5, 96, 40);
    GreyIfd(b.NextIfd(), 7, 5, 96, 0);
    const auto same = b.Build();
    ASSERT_EQ(LoadBytes(window, same), 1);
    HBITMAP first = nullptr;
    {
        // The inner scope ends this use of the bitmap before the page changes.
        const DecodedBitmapUse shown(control().image, DecodedKeep::Cached);
        first = shown.get();
        ASSERT_EQ(GreyAt(first, 6, 4), 40);
    }
    // Taken while the first page's bitmap is counted; a second section for the next page would
    // raise it.
    const std::uint64_t held = DecodedBudgetNow().held;
    ASSERT_EQ(Send(ICM_SELECTPAGE, 1), 1);
    const DecodedBitmapUse shown(control().image, DecodedKeep::Cached);
    EXPECT_EQ(shown.get(), first);
    EXPECT_EQ(DecodedBudgetNow().held, held);
    DIBSECTION dib{};
    ASSERT_EQ(::GetObjectW(shown.get(), sizeof dib, &dib), static_cast<int>(sizeof dib));
    const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
    // All 24 * 5 = 120 bytes are checked, including three padding bytes a row. The second page is
    // all 0, so any 40 left from the first would show.
    for (int i = 0; i < DibStride(7, 24) * 5; ++i) ASSERT_EQ(bits[i], 0) << i;
}

// PageUp and PageDown turn pages only with IC_OPTION_PAGE_KEYS, and stop at either end.
TEST_F(PageMessages, PageKeysTurnPagesOnlyWhenTheHostAsksForThem) {
    struct Step {
        DWORD options;
        WPARAM key;
        LRESULT page; // shown afterwards
    };
    // Each row's page depends on the rows before it. The repeated VK_NEXT at page 2 and VK_PRIOR
    // at page 0 test the two ends.
    const Step steps[] = {
        {0, VK_NEXT, 0},
        {IC_OPTION_PAGE_KEYS, VK_NEXT, 1},
        {IC_OPTION_PAGE_KEYS, VK_NEXT, 2},
        {IC_OPTION_PAGE_KEYS, VK_NEXT, 2},
        {IC_OPTION_PAGE_KEYS, VK_PRIOR, 1},
        {IC_OPTION_PAGE_KEYS, VK_PRIOR, 0},
        {IC_OPTION_PAGE_KEYS, VK_PRIOR, 0},
    };
    HWND withKeys = nullptr;
    for (const Step& s : steps) {
        HWND target = window;
        if (s.options != 0) {
            // The control with page keys is made at the first row that needs it and then kept, so
            // that its page carries over from row to row.
            if (!withKeys) {
                ICCreateOptions options{};
                options.style = WS_CHILD;
                options.options = s.options;
                const RECT rect{0, 0, 50, 50};
                withKeys = ::CreateImageControlEx(parent.get(), 8, &rect, &options);
                ASSERT_NE(withKeys, nullptr);
                ASSERT_EQ(LoadBytes(withKeys, bytes), 1);
            }
            target = withKeys;
        }
        ::SendMessageW(target, WM_KEYDOWN, s.key, 0);
        EXPECT_EQ(::SendMessageW(target, ICM_GETPAGE, 0, 0), s.page);
    }
    // A key pressed at either end is ignored quietly, unlike ICM_SELECTPAGE with an index out of
    // range, which sets an error code.
    EXPECT_EQ(::GetICErrorCode(), static_cast<DWORD>(IC_ERROR_NONE)); // the ends report nothing
}

} // namespace
} // namespace wk::qzic::test
