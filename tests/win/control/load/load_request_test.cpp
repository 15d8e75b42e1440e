// Message 1626 (ICM_LOAD): every format from memory and from a file handle, transfer blocks by
// value and by reference, the host's bytes left untouched, and the inputs that are silent misses.
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/control_fixture.h"

#include <cstring>

namespace wk::qzic::test {
namespace {

class LoadRequest : public ControlTest {
protected:
    void SetUp() override { control = CreateControl(); }
    // The decoder position of the picture (its format number for built-in formats), 0 for none.
    LRESULT Format() { return ::SendMessageW(control, ICM_GETFILTERPOS, 0, 0) & 0xFFFF; }
    std::wstring SourceName() {
        // Starts as "?" so that a message that leaves the buffer alone can be told from one that
        // returns an empty name.
        wchar_t name[MAX_PATH] = L"?";
        ::SendMessageW(control, ICM_GETSOURCE, MAX_PATH, reinterpret_cast<LPARAM>(name));
        return name;
    }
    // The tests that call this never clear the notices, so the empty list speaks for all the loads
    // made so far in the test, not just the last one.
    void ExpectNoError() {
        EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
        EXPECT_EQ(GetICErrorCode(), 0u);
    }
    HWND control = nullptr;
};

// The name is either a corpus file or one of the three markers that SampleBytes knows, whose bytes
// are recorded at run time. An unknown name is taken for a corpus file.
struct Sample {
    const wchar_t* name;
    LRESULT format;
};

std::vector<std::uint8_t> SampleBytes(const Sample& s) {
    if (std::wstring(s.name) == L"wmf-placeable") return PlaceableWmf(RecordedWmf(), 40, 30, 96);
    if (std::wstring(s.name) == L"wmf-plain") return RecordedWmf();
    if (std::wstring(s.name) == L"emf") return RecordedEmf();
    return ReadCorpus(s.name);
}

// Covers the format numbers 1 to 8. TIFF and WMF appear twice, because each has two kinds of input
// that must end at the same number.
const Sample samples[] = {
    {L"picture.bmp", 1}, {L"picture.tif", 2}, {L"tiled.tif", 2}, {L"wmf-placeable", 3}, {L"wmf-plain", 3},
    {L"picture.png", 4}, {L"picture.jpg", 5},  {L"picture.gif", 6}, {L"emf", 7},           {L"picture.svg", 8},
};

TEST_F(LoadRequest, EveryFormatLoadsFromMemoryAndFromAFileHandle) {
    for (const Sample& s : samples) {
        const auto bytes = SampleBytes(s);
        DWORD flags = 0;
        ASSERT_EQ(LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &flags), 1)
            << std::string(s.name, s.name + wcslen(s.name));
        EXPECT_EQ(Format(), s.format) << "memory " << s.format;
        // Masking with both bits and comparing with one also checks that the other is clear.
        EXPECT_EQ(flags & (IC_LOAD_NO_FILE_NAME | IC_LOAD_HAS_FILE_NAME), IC_LOAD_NO_FILE_NAME);
        ::SendMessageW(control, WM_CLEAR, 0, 0);
        // The control must be empty before the file load, or the format checked after it could be
        // left over from the memory load.
        EXPECT_EQ(Format(), 0);

        TempFile file(bytes);
        ASSERT_EQ(LoadFromFile(control, file.path(), &flags), 1);
        EXPECT_EQ(Format(), s.format) << "file " << s.format;
        ExpectNoError();
    }
}

// The same file gives 150 as the raster's resolution in the detection test; here the number is
// asked for through the message.
TEST_F(LoadRequest, OwnTiffDecoderReportsTheFileResolution) {
    const auto bytes = ReadCorpus(L"picture.tif");
    ASSERT_EQ(LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
    EXPECT_EQ(::SendMessageW(control, ICM_GETRESOLUTION, 0, 0), 150);
}

TEST_F(LoadRequest, HostBytesAreNeverWritten) {
    // The TIFF decoder patches what it reads; a read-only host buffer must survive the load.
    const auto bytes = ReadCorpus(L"picture.tif");
    // Page protection works on whole pages, so the bytes get pages of their own; making a vector's
    // memory read-only could also lock its neighbours on the heap. The copy has to come before the
    // protection, after which a write by the decoder faults instead of passing unnoticed.
    void* page = ::VirtualAlloc(nullptr, bytes.size(), MEM_COMMIT, PAGE_READWRITE);
    std::memcpy(page, bytes.data(), bytes.size());
    DWORD old;
    ::VirtualProtect(page, bytes.size(), PAGE_READONLY, &old);
    EXPECT_EQ(LoadFromMemory(control, page, static_cast<std::uint32_t>(bytes.size())), 1);
    EXPECT_EQ(Format(), 2);
    EXPECT_EQ(std::memcmp(page, bytes.data(), bytes.size()), 0);
    ExpectNoError();
    ::VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(LoadRequest, TransferBlocksByValueAndByReference) {
    const auto png = ReadCorpus(L"picture.png");
    const auto byValue = BlockByValue(png);
    DWORD flags = 0;
    ASSERT_EQ(LoadFromMemory(control, byValue.data(), static_cast<std::uint32_t>(byValue.size()), &flags), 1);
    EXPECT_EQ(Format(), 4);
    EXPECT_EQ(flags & IC_LOAD_NO_FILE_NAME, IC_LOAD_NO_FILE_NAME);
    // Length 0: the block's header tells its size.
    ASSERT_EQ(LoadFromMemory(control, byValue.data(), 0), 1);
    EXPECT_EQ(Format(), 4);

    const std::wstring path = CorpusPath(L"picture.gif");
    // This block holds only the path, so the control opens the file itself and has a source name
    // to report. The block by value carries the picture's bytes and leaves no name.
    const auto byReference = BlockByReference(path);
    ASSERT_EQ(LoadFromMemory(control, byReference.data(), static_cast<std::uint32_t>(byReference.size()), &flags), 1);
    EXPECT_EQ(Format(), 6);
    EXPECT_EQ(flags & (IC_LOAD_NO_FILE_NAME | IC_LOAD_HAS_FILE_NAME), IC_LOAD_HAS_FILE_NAME);
    EXPECT_NE(SourceName().find(L"picture.gif"), std::wstring::npos);
    ExpectNoError();
}

TEST_F(LoadRequest, ShortAndEmptyInputsAreSilentMisses) {
    const auto block = BlockByValue(ReadCorpus(L"picture.png"));
    EXPECT_EQ(LoadFromMemory(control, block.data(), 10), 1) << "a 10-byte block loads nothing";
    EXPECT_EQ(Format(), 0);
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(LoadFromMemory(control, garbage, sizeof garbage), 1);
    EXPECT_EQ(Format(), 0);
    // Length 0 works for a block because its header tells the size. These bytes have no such
    // header, so nothing can be loaded, yet that is still a miss with result 1 and not an error.
    EXPECT_EQ(LoadFromMemory(control, garbage, 0), 1) << "raw data of unknown length";
    ExpectNoError();
}

TEST_F(LoadRequest, MissingNamedFileKeepsTheNameAndIsNotReported) {
    const auto block = BlockByReference(L"Z:\\no\\such\\folder\\gone.png");
    DWORD flags = 0;
    // The result is 1 although nothing could be read. The flag and the kept name are how the host
    // can tell this from a load without any file name.
    EXPECT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size()), &flags), 1);
    EXPECT_EQ(flags & (IC_LOAD_NO_FILE_NAME | IC_LOAD_HAS_FILE_NAME), IC_LOAD_HAS_FILE_NAME);
    EXPECT_EQ(SourceName(), L"Z:\\no\\such\\folder\\gone.png");
    ExpectNoError();
}

TEST_F(LoadRequest, PngBytesLabelledTiffAreFoundAgain) {
    // The label says TIFF and the bytes say PNG. Format 4 shows that a wrong label does not stop
    // the load and that the bytes decide.
    const auto block = BlockByValue(ReadCorpus(L"picture.png"), "tif");
    ASSERT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size())), 1);
    EXPECT_EQ(Format(), 4);
    ExpectNoError();
}

TEST_F(LoadRequest, EmfHeaderLongerThanTheBytesIsNoEmf) {
    auto emf = RecordedEmf();
    // One byte less than the 88 that the header is made to claim. The size is written at offset 4,
    // where an EMF header keeps it, so a reader that trusted it would run one byte past the end.
    std::vector<std::uint8_t> cut(emf.begin(), emf.begin() + 87);
    const std::uint32_t headerSize = 88;
    std::memcpy(&cut[4], &headerSize, 4);
    EXPECT_EQ(LoadFromMemory(control, cut.data(), static_cast<std::uint32_t>(cut.size())), 1);
    EXPECT_EQ(Format(), 0);
    ExpectNoError();
}

TEST_F(LoadRequest, BadRecordsAreReported) {
    struct Case { const char* what; LPARAM record; };
    ICLoadRequest shortRecord{};
    // The memory is all there, but the record states a size too small to be accepted.
    shortRecord.size = 71;
    // The size is right, but there is neither a file handle nor a data pointer, so there is
    // nothing to load from.
    ICLoadRequest noData{};
    noData.size = sizeof noData;
    noData.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    // Allocated and released again to get an address that was valid once and is now unmapped.
    void* freed = ::VirtualAlloc(nullptr, info.dwPageSize, MEM_COMMIT, PAGE_READWRITE);
    ::VirtualFree(freed, 0, MEM_RELEASE);
    for (const Case& c : {Case{"null", 0}, Case{"short", reinterpret_cast<LPARAM>(&shortRecord)},
                          Case{"no data", reinterpret_cast<LPARAM>(&noData)}, Case{"freed", reinterpret_cast<LPARAM>(freed)}}) {
        parent.ClearNotices();
        // Here the result is 0 with one notice, unlike the silent misses above, which return 1: a
        // bad record is the caller's error, while bytes without a picture are not.
        EXPECT_EQ(::SendMessageW(control, ICM_LOAD, 0, c.record), 0) << c.what;
        EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), 1u) << c.what;
        EXPECT_EQ(GetICErrorCode(), 0x030905u) << c.what;
    }
}

} // namespace
} // namespace wk::qzic::test
