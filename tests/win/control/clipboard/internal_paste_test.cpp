// Copy and paste between controls of this process through the internal clipboard, which the
// system clipboard never sees.
#include <gtest/gtest.h>

#include "exchange/ic_format_block.h"
#include "tests/win/control/clipboard/clip_fixture.h"
#include "tests/win/support/canvas.h"

#include <cstring>

namespace wk::qzic::test {

namespace {

class InternalPaste : public ClipboardTest {
protected:
    HWND Internal(UINT id) {
        const HWND control = CreateControl(id, RECT{0, 0, 200, 200});
        ::SendMessageW(control, ICM_SETSTYLE, IC_CLIPBOARD_INTERNAL, 0);
        return control;
    }
    WORD PictureFormat(HWND control) { return LOWORD(::SendMessageW(control, ICM_GETFILTERPOS, 0, 0)); }
    // The picture by value as a transfer block (2025, 2024).
    Bytes TransferBlock(HWND control) {
        const auto size = static_cast<std::size_t>(::SendMessageW(control, ICM_BLOCKSIZE, 0, 0));
        Bytes block(size + 64, 0xEE);
        ::SendMessageW(control, ICM_SAVEBLOCK, 0, reinterpret_cast<LPARAM>(block.data()));
        block.resize(size);
        return block;
    }
};

TEST_F(InternalPaste, CopyInOneControlPasteInAnother) {
    const HWND from = Internal(2), into = Internal(3);
    ASSERT_EQ(LoadBytes(from, ClipCorpus(L"picture.png")), 1);
    ::SendMessageW(from, WM_COPY, 0, 0);
    EXPECT_FALSE(::IsClipboardFormatAvailable(Registered(L"PNG"))) << "the system clipboard stays out of it";
    ::SendMessageW(into, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(into), 4);
    EXPECT_EQ(Differences(PaintOf(into), PaintOf(from)), 0);
}

TEST_F(InternalPaste, OwnerDestroyedBeforeThePaste) {
    const HWND from = Internal(2), into = Internal(3);
    ASSERT_EQ(LoadBytes(from, ClipCorpus(L"picture.tif")), 1);
    ::SendMessageW(from, WM_COPY, 0, 0);
    const Raster original = PaintOf(from);
    ::DestroyWindow(from);
    ::SendMessageW(into, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(into), 2);
    EXPECT_EQ(Differences(PaintOf(into), original), 0);
}

TEST_F(InternalPaste, SeveralOwnersInTurn) {
    HWND a = Internal(2);
    const HWND b = Internal(3), into = Internal(4);
    ASSERT_EQ(LoadBytes(a, ClipCorpus(L"picture.png")), 1);
    ASSERT_EQ(LoadBytes(b, ClipCorpus(L"picture.gif")), 1);
    ::SendMessageW(a, WM_COPY, 0, 0);
    ::SendMessageW(b, WM_COPY, 0, 0);
    ::SendMessageW(into, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(into), 6);
    // The first owner lost its place: its destruction leaves the clipboard alone.
    ::DestroyWindow(a);
    ::SendMessageW(a = Internal(5), WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(a), 6);
    ::SendMessageW(a, WM_CLEAR, 0, 0);
    ASSERT_EQ(LoadBytes(a, ClipCorpus(L"picture.jpg")), 1);
    ::SendMessageW(a, WM_COPY, 0, 0);
    ::DestroyWindow(b);
    ::SendMessageW(into, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(into), 5);
}

TEST_F(InternalPaste, ClearingTheInternalClipboardLeavesNothingToPaste) {
    const HWND from = Internal(2), into = Internal(3);
    ASSERT_EQ(LoadBytes(from, ClipCorpus(L"picture.png")), 1);
    ::SendMessageW(from, WM_COPY, 0, 0);
    EXPECT_TRUE(::ICCanPaste(IC_CLIPBOARD_INTERNAL));
    ::ICClearInternalClipboard();
    EXPECT_FALSE(::ICCanPaste(IC_CLIPBOARD_INTERNAL));
    ::SendMessageW(into, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(into), 0);
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

// The cut renders at once and the paste takes exactly the DIB's bytes: the picture it makes is
// the BMP file again, byte for byte.
TEST_F(InternalPaste, CutOfABmpPastesExactlyItsDib) {
    const HWND from = Internal(2), into = Internal(3);
    ASSERT_EQ(LoadBytes(from, ClipCorpus(L"picture.bmp")), 1);
    const Bytes before = TransferBlock(from);
    ::SendMessageW(from, WM_CUT, 0, 0);
    EXPECT_EQ(PictureFormat(from), 0) << "the cut emptied the control";
    ::SendMessageW(into, WM_PASTE, 0, 0);
    ASSERT_EQ(PictureFormat(into), 1);
    // The block carries the picture's encoded bytes: a DIB read past its own end would show.
    EXPECT_EQ(TransferBlock(into), before);
}

// A host's own CF_DIBV5, placed beside a copy through 1136, reaches another control through the
// internal clipboard as it does through the system clipboard: the internal clipboard holds every
// format that the paste reads. It is pasted, counted, and (as on the system clipboard, where it
// stands beside the CF_DIB made of it) not listed.
TEST_F(InternalPaste, AHostsDibV5IsHeldCountedAndPasted) {
    const HWND host = Internal(2), into = Internal(3);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = 4;
    header.bV5Height = -2;
    header.bV5Planes = 1;
    header.bV5BitCount = 24;
    header.bV5Compression = BI_RGB;
    Bytes dib(reinterpret_cast<const std::uint8_t*>(&header), reinterpret_cast<const std::uint8_t*>(&header + 1));
    for (int i = 0; i < 2 * 4; ++i) dib.insert(dib.end(), {0, 0, 255}); // red, rows of 12 bytes
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(::GlobalLock(block), dib.data(), dib.size());
    ::GlobalUnlock(block);
    // The control holds no picture: the host's format is all the copy places.
    EXPECT_EQ(::SendMessageW(host, ICM_SETCLIPFORMAT, CF_DIBV5, reinterpret_cast<LPARAM>(block)), 1);
    ::GlobalFree(block);
    EXPECT_TRUE(::ICCanPaste(IC_CLIPBOARD_INTERNAL));
    WORD formats[4] = {};
    EXPECT_EQ(::ICGetAvailableClipboardFormats(IC_CLIPBOARD_INTERNAL, formats, 4), 0);
    ::SendMessageW(into, WM_PASTE, 0, 0);
    ASSERT_EQ(PictureFormat(into), 1);
    EXPECT_EQ(PaintOf(into).At(1, 1), RGB(255, 0, 0));
}

// A block that only names a file: the paste loads the picture from it.
void PlaceBlockNaming(const std::wstring& path) {
    class Ascii final : public CodePage {
    public:
        std::string ToAnsi(std::wstring_view text) const override { return std::string(text.begin(), text.end()); }
        std::wstring ToWide(std::string_view bytes) const override { return std::wstring(bytes.begin(), bytes.end()); }
    } ansi;
    ICFormatContent content;
    content.fileName = path;
    content.defaultExtension = "gif";
    const std::vector<std::uint8_t> block = WriteICFormatBlock(content, ansi);
    const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(::GlobalLock(data), block.data(), block.size());
    ::GlobalUnlock(data);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::SetClipboardData(Registered(L"IC Format"), data);
    ::CloseClipboard();
}

using FileNamePaste = InternalPaste;

TEST_F(FileNamePaste, LoadsTheNamedFile) {
    PlaceBlockNaming(ClipCorpusPath(L"picture.gif"));
    ::SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(PictureFormat(window), 6);
    wchar_t name[MAX_PATH] = {};
    EXPECT_GT(::SendMessageW(window, ICM_GETSOURCE, MAX_PATH, reinterpret_cast<LPARAM>(name)), 0);
    EXPECT_NE(std::wstring(name).find(L"picture.gif"), std::wstring::npos);
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

TEST_F(FileNamePaste, MissingFileLeavesItsNameAndNoReport) {
    PlaceBlockNaming(ClipCorpusPath(L"no-such-picture.gif"));
    ::SendMessageW(window, WM_PASTE, 0, 0);
    wchar_t name[MAX_PATH] = {};
    EXPECT_GT(::SendMessageW(window, ICM_GETSOURCE, MAX_PATH, reinterpret_cast<LPARAM>(name)), 0);
    EXPECT_NE(std::wstring(name).find(L"no-such-picture.gif"), std::wstring::npos);
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
}

} // namespace

} // namespace wk::qzic::test
