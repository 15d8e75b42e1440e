// The block messages 2024 to 2027 and 2029: metafiles written to a file handle and read back,
// damaged headers, where a memory block ends, and a save without a destination.
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/control_fixture.h"

#include <cstring>

namespace wk::qzic::test {
namespace {

// Each test starts with an empty control of its own in `control`. Tests that check a round trip
// create a second control as the reader, so that what it shows can only have come from the block.
class BlockMessages : public ControlTest {
protected:
    void SetUp() override { control = CreateControl(); }
    // Only the low word of the answer is the format. An emptied control gives 0; the tests here
    // expect 3 for a WMF, 4 for a PNG and 6 for a GIF.
    LRESULT Format(HWND c) { return ::SendMessageW(c, ICM_GETFILTERPOS, 0, 0) & 0xFFFF; }
    // The picture's metafile bits, as message 1624 hands them out.
    std::vector<std::uint8_t> SourceBits(HWND c) {
        // The global block belongs to the caller once the message returns it, so it is copied and
        // then freed here. A null answer becomes an empty vector, which would compare equal to
        // another empty one; a caller has to rule that out before comparing.
        HGLOBAL block = reinterpret_cast<HGLOBAL>(::SendMessageW(c, ICM_GETSOURCE, 0, 0));
        if (!block) return {};
        const auto* at = static_cast<const std::uint8_t*>(::GlobalLock(block));
        std::vector<std::uint8_t> bytes(at, at + ::GlobalSize(block));
        ::GlobalUnlock(block);
        ::GlobalFree(block);
        return bytes;
    }
    HWND control = nullptr;
};

// The file must already exist. One handle both writes and reads, and share mode 0 keeps the file
// from being opened a second time while it is open.
HANDLE OpenReadWrite(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A move by zero from the current position reports the position without changing it.
std::uint64_t Position(HANDLE file) {
    LARGE_INTEGER at{};
    ::SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT);
    return static_cast<std::uint64_t>(at.QuadPart);
}

// Also over an EMF the control held before: the block names the extension of the WMF it holds.
TEST_F(BlockMessages, WmfWrittenTo2029ReadsBackThrough2026) {
    const auto wmf = PlaceableWmf(RecordedWmf(), 40, 30, 96);
    const auto emf = RecordedEmf();
    // Both passes use the same control: the second one replaces the first pass's WMF with an EMF,
    // then loads the WMF over that.
    for (const bool overEmf : {false, true}) {
        SCOPED_TRACE(overEmf ? "loaded over an EMF" : "loaded into an empty control");
        if (overEmf) {
            ASSERT_EQ(LoadFromMemory(control, emf.data(), static_cast<std::uint32_t>(emf.size())), 1);
        }
        ASSERT_EQ(LoadFromMemory(control, wmf.data(), static_cast<std::uint32_t>(wmf.size())), 1);
        const auto original = SourceBits(control);
        ASSERT_FALSE(original.empty());
        const LRESULT size = ::SendMessageW(control, ICM_BLOCKSIZE, 0, 0);
        // The block adds 48 bytes to the metafile bits, so bits of 1000 bytes would make a block
        // of 1048.
        EXPECT_EQ(static_cast<std::size_t>(size), original.size() + 48);

        // The reader has to stop at the block's own end whether the file ends there or goes on.
        // The four bytes of "tail" are too few for a 12-byte item header and must stay unread.
        for (const bool trailing : {false, true}) {
            TempFile file({});
            HANDLE out = OpenReadWrite(file.path());
            ASSERT_EQ(::SendMessageW(control, ICM_SAVEBLOCKFILE, reinterpret_cast<WPARAM>(out), 0), 1);
            EXPECT_EQ(Position(out), static_cast<std::uint64_t>(size)) << "2025 measures what 2029 writes";
            if (trailing) {
                DWORD written;
                ::WriteFile(out, "tail", 4, &written, nullptr);
            }
            ::SetFilePointer(out, 0, nullptr, FILE_BEGIN);
            HWND reader = CreateControl(2);
            // Starts at -1 so that a positive width afterwards shows that the load filled it in.
            std::int32_t display[2] = {-1, -1};
            EXPECT_EQ(::SendMessageW(reader, ICM_LOADBLOCKFILE, reinterpret_cast<WPARAM>(out),
                                     reinterpret_cast<LPARAM>(display)), 1);
            EXPECT_EQ(Position(out), static_cast<std::uint64_t>(size)) << "the handle ends behind the block";
            EXPECT_EQ(Format(reader), 3);
            EXPECT_EQ(SourceBits(reader), original) << (trailing ? "block followed by more bytes" : "block ends the file");
            EXPECT_GT(display[0], 0);
            ::CloseHandle(out);
            ::DestroyWindow(reader);
        }
    }
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(BlockMessages, DamagedHeaderEmptiesAndLeavesThePosition) {
    const auto png = ReadCorpus(L"picture.png");
    ASSERT_EQ(LoadFromMemory(control, png.data(), static_cast<std::uint32_t>(png.size())), 1);
    auto block = BlockByValue(png);
    block[2] = 121; // version 121
    // Eight filler bytes put the block at offset 8, so that a handle put back where the block
    // began (8) can be told from one rewound to the start of the file (0).
    std::vector<std::uint8_t> file(8, 0xEE);
    file.insert(file.end(), block.begin(), block.end());
    TempFile temp(file);
    HANDLE in = OpenReadWrite(temp.path());
    ::SetFilePointer(in, 8, nullptr, FILE_BEGIN);
    // A damaged header does not count as a failure: the message still returns 1 and sends no error
    // notice, but the picture loaded above is gone.
    EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCKFILE, reinterpret_cast<WPARAM>(in), 0), 1);
    EXPECT_EQ(Position(in), 8u);
    EXPECT_EQ(Format(control), 0) << "the control is emptied";
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    ::CloseHandle(in);
}

TEST_F(BlockMessages, MemoryBlockReturnsWhereTheFollowingItemEnds) {
    const auto png = ReadCorpus(L"picture.png");
    auto block = BlockByValue(png);
    const std::size_t end = block.size();
    // Followed by an end mark: the result points at the mark.
    std::vector<std::uint8_t> withEnd = block;
    // Twelve zero bytes are an item header that says nothing follows. The result stays at `end`,
    // in front of the mark, not 12 bytes further on.
    withEnd.insert(withEnd.end(), 12, 0);
    EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(withEnd.data())),
              reinterpret_cast<LRESULT>(withEnd.data() + end));
    EXPECT_EQ(Format(control), 4);
    // Followed by a group of 20 bytes: the result points behind it.
    std::vector<std::uint8_t> withGroup = block;
    // The second value is the length of what follows this 12-byte header: an inner header of 12
    // bytes plus its 8 bytes of data make 20. The result therefore lies 12 + 20 = 32 bytes behind
    // the block.
    const std::uint32_t group[3] = {5, 20, 0x4E9A5502};
    withGroup.insert(withGroup.end(), reinterpret_cast<const std::uint8_t*>(group),
                     reinterpret_cast<const std::uint8_t*>(group + 3));
    const std::uint32_t skipped[3] = {9, 8, 0};
    withGroup.insert(withGroup.end(), reinterpret_cast<const std::uint8_t*>(skipped),
                     reinterpret_cast<const std::uint8_t*>(skipped + 3));
    withGroup.insert(withGroup.end(), 8, 0x55);
    EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(withGroup.data())),
              reinterpret_cast<LRESULT>(withGroup.data() + end + 12 + 20));
    EXPECT_EQ(Format(control), 4);
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(BlockMessages, BlockAtTheEndOfReadableMemoryMeansAnEndMark) {
    const auto block = BlockByValue(ReadCorpus(L"picture.png"));
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    // Two pages, of which the second is made inaccessible: looking for an item header behind the
    // block touches memory that cannot be read, and the load must take that as the end.
    auto* pages = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 2 * info.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    ::VirtualProtect(pages + info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &old);
    // Puts the block's last byte right before the inaccessible page. The block must fit into one
    // page: with pages of 4096 bytes, a block of 1000 starts at offset 3096, while one over 4096
    // would start before the allocation.
    std::uint8_t* at = pages + info.dwPageSize - block.size();
    std::memcpy(at, block.data(), block.size());
    EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(at)),
              reinterpret_cast<LRESULT>(pages + info.dwPageSize));
    EXPECT_EQ(Format(control), 4);
    ::VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(BlockMessages, SourceOfATenByteFileIsItsBytes) {
    const auto block = BlockByReference(CorpusPath(L"ten-bytes.bin"));
    ASSERT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size())), 1);
    HGLOBAL source = reinterpret_cast<HGLOBAL>(::SendMessageW(control, ICM_GETSOURCE, 0, 0));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(::GlobalSize(source), 10u);
    // The low byte of GlobalFlags is the lock count, and 0xFF is the highest it can show.
    EXPECT_NE(::GlobalFlags(source) & 0xFF, 0xFFu);
    EXPECT_EQ(std::memcmp(::GlobalLock(source), "0123456789", 10), 0);
    ::GlobalUnlock(source);
    ::GlobalFree(source);
    // Filled beforehand so that the check below sees the buffer being cleared. The path is longer
    // than the four characters offered, and no cut-off part of it may be left behind.
    wchar_t tiny[4] = L"xyz";
    EXPECT_EQ(::SendMessageW(control, ICM_GETSOURCE, 4, reinterpret_cast<LPARAM>(tiny)), 0) << "name does not fit";
    EXPECT_EQ(tiny[0], L'\0');
}

TEST_F(BlockMessages, NameFormRoundTripsThroughMemory) {
    const auto block = BlockByReference(CorpusPath(L"picture.gif"));
    ASSERT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size())), 1);
    for (WPARAM flags : {WPARAM{0}, WPARAM{0x200}}) {
        const LRESULT size = ::SendMessageW(control, ICM_BLOCKSIZE, flags, 0);
        // Stops the test on a failed request, because the size is next used as a vector length and
        // a pointer offset.
        ASSERT_GT(size, 26);
        // The 12 spare zero bytes are the end mark for the load below. Save and load must both
        // return the address `size` bytes in, where the mark begins.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 12, 0);
        EXPECT_EQ(::SendMessageW(control, ICM_SAVEBLOCK, flags, reinterpret_cast<LPARAM>(out.data())),
                  reinterpret_cast<LRESULT>(out.data() + size));
        HWND reader = CreateControl(3);
        EXPECT_EQ(::SendMessageW(reader, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(out.data())),
                  reinterpret_cast<LRESULT>(out.data() + size));
        EXPECT_EQ(Format(reader), 6) << "flags " << flags;
        ::DestroyWindow(reader);
    }
    EXPECT_EQ(GetICErrorCode(), 0u);
}

// Metafile bytes by value wait as pending data until the block's format turns them into a handle.
TEST_F(BlockMessages, MetafileBytesByValueBecomeTheirPicture) {
    const auto bits = RecordedWmf();
    // A 22-byte header with the bits behind it: three words at offset 0, the mapping mode and
    // extents at offset 14, and the rest zero.
    std::vector<std::uint8_t> wrapped(22, 0);
    const std::uint16_t head[3] = {0xC350, 1, 3};
    // At 96 dpi, 40 pixels are 40 / 96 * 2540 = 1058.3 and 30 pixels are 793.75, rounded to 1058
    // and 794. Converted back they give the 40 x 30 expected below.
    const std::int16_t picture[3] = {8, 1058, 794}; // MM_ANISOTROPIC, 40 x 30 pixels in 0.01 mm
    std::memcpy(wrapped.data(), head, sizeof head);
    std::memcpy(wrapped.data() + 14, picture, sizeof picture);
    wrapped.insert(wrapped.end(), bits.begin(), bits.end());
    struct Case { const char* what; std::vector<std::uint8_t> data; };
    for (const Case& c : {Case{"placeable", PlaceableWmf(bits, 40, 30, 96)}, Case{"metafile picture", wrapped}}) {
        auto block = BlockByValue(c.data, "wmf");
        block.insert(block.end(), 12, 0);
        EXPECT_NE(::SendMessageW(control, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(block.data())), 0) << c.what;
        EXPECT_EQ(Format(control), 3) << c.what;
        // Compared with the bare bits: neither form's leading header may show up in what the
        // control hands out.
        EXPECT_EQ(SourceBits(control), bits) << c.what;
        EXPECT_EQ(::SendMessageW(control, ICM_GETSIZE, 0, 0), MAKELONG(40, 30)) << c.what;
    }
    EXPECT_EQ(GetICErrorCode(), 0u);
}

TEST_F(BlockMessages, SaveWithoutDestinationIsReported) {
    // The null lParam is the missing destination. The save returns 0, and the reason is found only
    // in the error code.
    EXPECT_EQ(::SendMessageW(control, ICM_SAVEBLOCK, 0, 0), 0);
    EXPECT_EQ(GetICErrorCode(), 0x030307u);
}

} // namespace
} // namespace wk::qzic::test
