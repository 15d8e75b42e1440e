// Saving and copying a picture of several pages: its own format hands out the whole file, every
// other format the page shown, IC_SAVE_ALL_PAGES one TIFF of every page; the clipboard offers the
// page shown as a bitmap and the file as it came as its own bytes.
#include <gtest/gtest.h>

#include "formats/tiff/tiff_pages.h"
#include "include/qz34_ic.h"
#include "tests/win/support/save_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

struct Colour {
    std::uint8_t blue, green, red;
};

// The colour of the decoded bitmap's top-left pixel, and its size.
struct Shown {
    int width = 0, height = 0;
    int blue = -1, green = -1, red = -1;
};
Shown ShownPage(HWND control) {
    const Pixels p = DecodedPixels(control);
    if (p.bgr.size() < 3) return {};
    return {p.width, p.height, p.bgr[0], p.bgr[1], p.bgr[2]};
}

using PagesSave = SaveTest;

TEST_F(PagesSave, TheThreeSavesOfAPageShown) {
    struct Case {
        const char* what;
        const wchar_t* file;
        int format;
        std::uint32_t flags;
        bool wholeFile;   // the bytes are the file as loaded
        std::size_t pages; // of the result, read back
        int width, height, green;  // page 0 of the result
    };
    const Case cases[] = {
        {"own format", L"three_pages.tif", 0, 0, true, 3, 20, 10, 10},
        {"TIFF asked of a TIFF", L"three_pages.tif", IC_FORMAT_TIFF, 0, true, 3, 20, 10, 10},
        {"PNG: the page shown", L"three_pages.tif", IC_FORMAT_PNG, 0, false, 1, 8, 30, 200},
        {"BMP of a GIF frame", L"three_frames.gif", IC_FORMAT_BMP, 0, false, 1, 6, 4, 255},
        {"every page of a TIFF", L"three_pages.tif", 0, IC_SAVE_ALL_PAGES, true, 3, 20, 10, 10},
        {"every frame of a GIF", L"three_frames.gif", IC_FORMAT_PNG, IC_SAVE_ALL_PAGES, false, 3, 6, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = ReadWholeFile(SaveCorpus(c.file));
        HWND control = HoldingBytes(file);
        ASSERT_EQ(::SendMessageW(control, ICM_SELECTPAGE, 1, 0), 1);
        SaveOutcome outcome;
        const std::vector<std::uint8_t> saved = PrepareAndCopy(control, SaveRequest(c.format, c.flags), false, &outcome);
        ASSERT_FALSE(saved.empty()) << std::hex << outcome.code;
        EXPECT_EQ(saved == file, c.wholeFile);
        EXPECT_EQ(::SendMessageW(control, ICM_GETPAGE, 0, 0), 1); // the page shown stays
        HWND back = HoldingBytes(saved);
        EXPECT_EQ(::SendMessageW(back, ICM_GETPAGECOUNT, 0, 0), static_cast<LRESULT>(c.pages));
        const Shown first = ShownPage(back);
        EXPECT_EQ(first.width, c.width);
        EXPECT_EQ(first.height, c.height);
        EXPECT_EQ(first.green, c.green);
        ::DestroyWindow(back);
        ::DestroyWindow(control);
    }
}

TEST_F(PagesSave, EveryFrameOfAGifBecomesATiffPageInOrder) {
    HWND control = HoldingBytes(ReadWholeFile(SaveCorpus(L"three_frames.gif")));
    const std::vector<std::uint8_t> saved = PrepareAndCopy(control, SaveRequest(0, IC_SAVE_ALL_PAGES));
    ASSERT_EQ(tiff::ListPages(saved).size(), 3u);
    HWND back = HoldingBytes(saved);
    const Colour colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (WPARAM page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(::SendMessageW(back, ICM_SELECTPAGE, page, 0), 1);
        const Shown shown = ShownPage(back);
        EXPECT_EQ(shown.width, 6);
        EXPECT_EQ(shown.blue, colours[page].blue);
        EXPECT_EQ(shown.green, colours[page].green);
        EXPECT_EQ(shown.red, colours[page].red);
    }
}

TEST_F(PagesSave, EveryPageIsWrittenAsItIsOrNotAtAll) {
    HWND control = HoldingBytes(ReadWholeFile(SaveCorpus(L"three_frames.gif")));
    for (std::uint32_t flags : {IC_SAVE_ALL_PAGES | IC_SAVE_DISPLAYED}) {
        const SaveOutcome outcome = Send(control, SaveRequest(0, flags));
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.code, static_cast<DWORD>(IC_ERROR_SAVE_ALL_PAGES_RESIZED));
    }
    ICSaveRequest lower = SaveRequest(0, IC_SAVE_ALL_PAGES);
    lower.resolution = 10; // below the frames' 96 dpi
    EXPECT_EQ(Send(control, lower).code, static_cast<DWORD>(IC_ERROR_SAVE_ALL_PAGES_RESIZED));
}

// Each page of an animated GIF is its frame drawn over the ones before it on the logical screen,
// after the disposal of the frame before (none, keep, background, previous), exactly as Pillow
// composites them (make_corpus.py writes Pillow's frames over white beside the file).
TEST_F(PagesSave, AnimatedGifPagesAreCompositedAsPillowShowsThem) {
    HWND control = HoldingBytes(ReadWholeFile(SaveCorpus(L"disposals.gif")));
    ASSERT_EQ(::SendMessageW(control, ICM_GETPAGECOUNT, 0, 0), 5);
    for (WPARAM page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(::SendMessageW(control, ICM_SELECTPAGE, page, 0), 1);
        const std::vector<std::uint8_t> expected =
            ReadWholeFile(SaveCorpus((L"disposals.gif." + std::to_wstring(page) + L".rgb").c_str()));
        const Pixels shown = DecodedPixels(control);
        ASSERT_EQ(shown.width, 12);
        ASSERT_EQ(shown.height, 10);
        ASSERT_EQ(expected.size(), shown.bgr.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < expected.size(); i += 3)
            differing += expected[i] != shown.bgr[i + 2] || expected[i + 1] != shown.bgr[i + 1] ||
                         expected[i + 2] != shown.bgr[i];
        EXPECT_EQ(differing, 0u);
    }
}

// An icon's images are its pages in the order of its directory, which here is not by size.
TEST_F(PagesSave, AnIconsImagesArePagesInTheOrderOfItsDirectory) {
    const std::vector<std::uint8_t> file = ReadWholeFile(SaveCorpus(L"three_images.ico"));
    ASSERT_GE(file.size(), 6u + 3 * 16);
    HWND control = HoldingBytes(file);
    ASSERT_EQ(::SendMessageW(control, ICM_GETPAGECOUNT, 0, 0), 3);
    for (WPARAM page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(::SendMessageW(control, ICM_SELECTPAGE, page, 0), 1);
        const int listed = file[6 + 16 * page]; // the directory entry's width
        const Shown shown = ShownPage(control);
        EXPECT_EQ(shown.width, listed);
        EXPECT_EQ(shown.height, listed);
        EXPECT_EQ(shown.red, 200);
    }
}

TEST_F(PagesSave, TheClipboardOffersThePageShownAndTheFileAsItCame) {
    const std::vector<std::uint8_t> file = ReadWholeFile(SaveCorpus(L"three_pages.tif"));
    HWND control = HoldingBytes(file);
    ASSERT_EQ(::SendMessageW(control, ICM_SELECTPAGE, 2, 0), 1);
    ::SendMessageW(control, WM_COPY, 0, 0);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    BITMAP bitmap{};
    const HANDLE pixels = ::GetClipboardData(CF_BITMAP);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(::GetObjectW(pixels, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(std::abs(bitmap.bmHeight), 16);
    const HANDLE own = ::GetClipboardData(CF_TIFF);
    ASSERT_NE(own, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(::GlobalLock(own));
    ASSERT_NE(bytes, nullptr);
    EXPECT_GE(::GlobalSize(own), file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes));
    ::GlobalUnlock(own);
    ::EmptyClipboard();
    ::CloseClipboard();
}

} // namespace
} // namespace wk::qzic::test
