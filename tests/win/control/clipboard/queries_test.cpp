// ICCanPaste and ICGetAvailableClipboardFormats against what the test put on the clipboard,
// and the copy edge cases a host can see on the system clipboard.
#include <gtest/gtest.h>

#include "tests/win/control/clipboard/clip_fixture.h"

#include <cstring>

namespace wk::qzic::test {

namespace {

// The zero bytes form no picture; they only give a format some data, for tests that ask which
// formats are present. Once on the clipboard the block belongs to the system and is not freed
// here.
HGLOBAL SmallBlock() { return ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64); }

// With no file name the metafile is kept in memory, and the handle returned can go straight to the
// clipboard.
HENHMETAFILE SmallEmf() {
    const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ::Rectangle(dc, 0, 0, 10, 10);
    return ::CloseEnhMetaFile(dc);
}

// Places the formats in order, each with data.
void Place(std::initializer_list<UINT> formats) {
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // CF_ENHMETAFILE takes a metafile handle, the other formats a global block. The order of the
    // calls is the clipboard order that the tests rely on.
    for (UINT format : formats)
        ::SetClipboardData(format, format == CF_ENHMETAFILE ? static_cast<HANDLE>(SmallEmf()) : SmallBlock());
    ::CloseClipboard();
}

using ClipboardQueries = ClipboardTest;

TEST_F(ClipboardQueries, PngAloneCanBePastedButIsNotListed) {
    Place({Registered(L"PNG")});
    EXPECT_TRUE(::ICCanPaste(0));
    WORD formats[8] = {};
    EXPECT_EQ(::ICGetAvailableClipboardFormats(0, formats, 8), 0);
}

TEST_F(ClipboardQueries, ListsStandardFormatsInClipboardOrderUpToTheCapacity) {
    Place({Registered(L"PNG"), CF_ENHMETAFILE, CF_DIB});
    WORD formats[8] = {};
    const WORD count = ::ICGetAvailableClipboardFormats(0, formats, 8);
    // At least two, not exactly two: Windows adds formats it can make from those placed, such as
    // CF_BITMAP from CF_DIB, after the placed ones.
    ASSERT_GE(count, 2);
    EXPECT_EQ(formats[0], CF_ENHMETAFILE);
    EXPECT_EQ(formats[1], CF_DIB);
    for (WORD i = 0; i < count; ++i) EXPECT_NE(formats[i], Registered(L"PNG"));

    // The second element is a marker. With capacity 1 the first entry becomes CF_ENHMETAFILE and
    // 0xBEEF must survive.
    WORD one[2] = {0, 0xBEEF};
    EXPECT_EQ(::ICGetAvailableClipboardFormats(0, one, 1), 1);
    EXPECT_EQ(one[0], CF_ENHMETAFILE);
    EXPECT_EQ(one[1], 0xBEEF) << "nothing written past the capacity";
    // A capacity of 0 and a null array both give a count of 0.
    EXPECT_EQ(::ICGetAvailableClipboardFormats(0, one, 0), 0);
    EXPECT_EQ(::ICGetAvailableClipboardFormats(0, nullptr, 4), 0);
}

TEST_F(ClipboardQueries, NothingPastableOnAnEmptyOrTextClipboard) {
    EXPECT_FALSE(::ICCanPaste(0));
    Place({CF_TEXT});
    EXPECT_FALSE(::ICCanPaste(0));
    WORD formats[4] = {};
    EXPECT_EQ(::ICGetAvailableClipboardFormats(0, formats, 4), 0);
}

TEST_F(ClipboardQueries, InternalClipboardIsAskedWithTheFlag) {
    // This CF_DIB is on the system clipboard, so a query with the flag must not see it.
    Place({CF_DIB});
    EXPECT_FALSE(::ICCanPaste(IC_CLIPBOARD_INTERNAL));
    ::SendMessageW(window, ICM_SETSTYLE, IC_CLIPBOARD_INTERNAL, 0);
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.bmp")), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    EXPECT_TRUE(::ICCanPaste(IC_CLIPBOARD_INTERNAL));
    WORD formats[4] = {};
    // The array has exactly four places, and the copy of a BMP fills them all, beginning with
    // CF_DIB.
    ASSERT_EQ(::ICGetAvailableClipboardFormats(IC_CLIPBOARD_INTERNAL, formats, 4), 4);
    EXPECT_EQ(formats[0], CF_DIB);
    EXPECT_EQ(formats[1], CF_ENHMETAFILE);
    EXPECT_EQ(formats[2], CF_METAFILEPICT);
    EXPECT_EQ(formats[3], CF_BITMAP);
}

TEST_F(ClipboardQueries, CopyOfAnEmptyControlLeavesTheClipboardAlone) {
    Place({CF_TEXT});
    ::SendMessageW(window, WM_COPY, 0, 0);
    // The text survives, so a copy with nothing to place must not empty the clipboard first.
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

// A paste into a control from a clipboard that holds nothing usable changes nothing.
TEST_F(ClipboardQueries, PasteOfTextChangesNothing) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.png")), 1);
    Place({CF_TEXT});
    ::SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)), 4);
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
}

// The first accepted format in clipboard order wins, whatever it is.
TEST_F(ClipboardQueries, EnhancedMetafileBeforeDibIsPastedAsTheMetafile) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::SetClipboardData(CF_ENHMETAFILE, SmallEmf());
    const Bytes file = ClipCorpus(L"picture.bmp");
    // A BMP file starts with a 14-byte BITMAPFILEHEADER, which CF_DIB leaves out; the data begins
    // with the info header that follows it.
    const HGLOBAL dib = ::GlobalAlloc(GMEM_MOVEABLE, file.size() - 14);
    std::memcpy(::GlobalLock(dib), file.data() + 14, file.size() - 14);
    ::GlobalUnlock(dib);
    ::SetClipboardData(CF_DIB, dib);
    ::CloseClipboard();
    ::SendMessageW(window, WM_PASTE, 0, 0);
    // 7 is the metafile; pasting the CF_DIB placed after it would have given 1.
    EXPECT_EQ(LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)), 7);
}

// Message 1628 loads from a name or a block and answers with the natural size.
TEST_F(ClipboardQueries, LoadRecordFromABlockWithAHint) {
    const Bytes png = ClipCorpus(L"picture.png");
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, png.size());
    std::memcpy(::GlobalLock(block), png.data(), png.size());
    ::GlobalUnlock(block);
    ICLoadRecord record{};
    record.block = reinterpret_cast<std::uintptr_t>(block);
    // The result holds two numbers: 12 in the low word and 8 in the high word, together 0x8000C.
    EXPECT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, reinterpret_cast<LPARAM>(&record)), 12 | (8 << 16));
    EXPECT_EQ(LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)), 4);
    // The same PNG bytes are loaded again, and with the hint the control reports format 1 instead
    // of 4. The block serves both loads and is still the test's to free.
    record.formatHint = 1;
    EXPECT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, reinterpret_cast<LPARAM>(&record)), 12 | (8 << 16));
    EXPECT_EQ(LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)), 1);
    ::GlobalFree(block);
}

TEST_F(ClipboardQueries, LoadRecordOfAMissingFileKeepsItsName) {
    const std::wstring path = ClipCorpusPath(L"missing.png");
    ICLoadRecord record{};
    // The record carries only the address of the text, so path must live until the message
    // returns.
    record.fileName = reinterpret_cast<std::uintptr_t>(path.c_str());
    // A load that fails answers 0x10000, and so does the record below with neither name nor block.
    // The failed name stays readable as the source.
    EXPECT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, reinterpret_cast<LPARAM>(&record)), 0x10000);
    wchar_t name[MAX_PATH] = {};
    EXPECT_GT(::SendMessageW(window, ICM_GETSOURCE, MAX_PATH, reinterpret_cast<LPARAM>(name)), 0);
    EXPECT_EQ(std::wstring(name), path);
    EXPECT_EQ(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0), 0);
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    record = {};
    EXPECT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, reinterpret_cast<LPARAM>(&record)), 0x10000);
}

// No record is bad input: the result says so, nothing is reported and the picture stays.
TEST_F(ClipboardQueries, LoadRecordBehindABadPointerOnlySelectsTheFailureResult) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.png")), 1);
    // Reserved but not committed: the address is not null, yet reading it faults. This tests more
    // than a check for null could catch.
    void* reserved = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    for (LPARAM record : {LPARAM{0}, reinterpret_cast<LPARAM>(reserved)}) {
        ::GetICErrorCode();
        // 0x20000 tells an unreadable record from a readable one that loads nothing, which gives
        // 0x10000.
        EXPECT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, record), 0x20000);
        EXPECT_EQ(::GetICErrorCode(), 0u);
    }
    ::VirtualFree(reserved, 0, MEM_RELEASE);
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    EXPECT_EQ(LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)), 4);
}

// Counts the render requests a control receives, then lets the control answer them.
WNDPROC controlProcedure = nullptr;
// Kept outside the test because a window procedure cannot capture locals; the test sets it to 0
// before it counts.
int renderRequests = 0;
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RENDERFORMAT) ++renderRequests;
    // A procedure obtained from SetWindowLongPtrW may be a special handle instead of a plain
    // address, so it is called through CallWindowProcW.
    return ::CallWindowProcW(controlProcedure, window, message, wParam, lParam);
}

TEST_F(ClipboardQueries, CopyRendersOnlyTheBlockAtOnceAndTheRestWhenAsked) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.png")), 1);
    // The counter is put in before the copy, so that a format rendered during WM_COPY would be
    // counted too.
    controlProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProcedure)));
    renderRequests = 0;
    ::SendMessageW(window, WM_COPY, 0, 0);
    EXPECT_EQ(renderRequests, 0);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_NE(::GetClipboardData(Registered(L"IC Format")), nullptr);
    EXPECT_EQ(renderRequests, 0) << "the block was placed with its data";
    // For a promised format GetClipboardData sends WM_RENDERFORMAT to the owner and returns once
    // it is answered, so the count goes from 0 to 1 within this call.
    const HANDLE png = ::GetClipboardData(Registered(L"PNG"));
    EXPECT_EQ(renderRequests, 1);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(::GlobalSize(png), ClipCorpus(L"picture.png").size());
    ::CloseClipboard();
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProcedure));
}

TEST_F(ClipboardQueries, CutPlacesEveryFormatWithItsData) {
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.png")), 1);
    ::SendMessageW(window, WM_CUT, 0, 0);
    // The whole result is compared, not just its low word, so the control must report nothing at
    // all after the cut.
    EXPECT_EQ(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0), 0);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // An empty control could render nothing now: every format must already hold its data.
    for (UINT format : {Registered(L"PNG"), UINT(CF_ENHMETAFILE), UINT(CF_METAFILEPICT), UINT(CF_BITMAP)})
        EXPECT_NE(::GetClipboardData(format), nullptr) << format;
    ::CloseClipboard();
}

} // namespace

} // namespace wk::qzic::test
