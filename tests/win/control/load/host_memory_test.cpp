// Every message that takes a host pointer, against the kinds of bad memory a careless host hands
// over (tests/win/support/bad_memory.h). Memory that is all there works; memory that is not is
// reported (the message's own code for a missing record, else the hardware-fault code) and
// returns the message's failure result, with nothing written past what the host owns and the
// picture it had kept.
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/bad_memory.h"
#include "tests/win/support/control_fixture.h"

#include <oleacc.h>

#include <cstring>
#include <string>
#include <utility>

namespace wk::qzic::test {
namespace {

// Expected where a message has no code of its own for the bad pointer: the source name, the
// display size and the drawing rectangles. The other tests below name their own codes beside the
// cases.
constexpr DWORD HardwareFault = 0x030010;

using Kind = BadMemory::Kind;

// Each test gets a fresh control and two pictures of different formats. That difference carries
// the "nothing lost" checks: after LoadGif a format of 6 means the GIF was kept, 4 means the PNG
// replaced it and 0 means the control is empty.
class HostMemory : public ControlTest {
protected:
    void SetUp() override {
        control = CreateControl();
        gif = ReadCorpus(L"picture.gif");
        png = ReadCorpus(L"picture.png");
    }
    LRESULT Format() { return ::SendMessageW(control, ICM_GETFILTERPOS, 0, 0) & 0xFFFF; }
    // A failed ASSERT in here ends only this helper, not the test that called it. The caller then
    // goes on with whatever the control holds.
    void LoadGif() {
        ASSERT_EQ(LoadFromMemory(control, gif.data(), static_cast<std::uint32_t>(gif.size())), 1);
        ASSERT_EQ(Format(), 6);
    }
    // The error the message left (0 for none), after checking that it was reported exactly when
    // there is one.
    DWORD Reported(const char* what) {
        // Call this once after each message under test, before the next one is sent, so that the
        // code and the notice both belong to that message.
        const DWORD code = ::GetICErrorCode();
        // The count must be exactly one for a nonzero code, so an error reported twice fails as
        // well as one not reported at all.
        EXPECT_EQ(parent.NoticesWith(ICN_ERROR).size(), code ? 1u : 0u) << what;
        // The parent collects notices, so without this the next message's count would include this
        // one.
        parent.ClearNotices();
        return code;
    }
    HWND control = nullptr;
    BadMemory memory;
    // Members rather than locals of a helper, because a request holds only the address of the
    // bytes and they must outlive the message.
    std::vector<std::uint8_t> gif, png;
};

// Builds a request for bytes in memory: the file field holds INVALID_HANDLE_VALUE to say that
// there is no file, and the fields not set here stay zero. A length of 0 is passed on as it is and
// means that the control has to find the size itself.
ICLoadRequest MemoryRequest(const void* data, std::uint32_t length) {
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    request.data = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(data));
    request.length = length;
    return request;
}

TEST_F(HostMemory, CreationParametersAreReadOnlyWhereTheyExist) {
    ICCreateParams params{};
    // The same place as the window call below gives: left 5, top 6, 85 - 5 = 80 wide and 66 - 6 =
    // 60 high.
    params.rect = {5, 6, 85, 66};
    params.magic = IC_CREATE_MAGIC;
    params.size = sizeof params;
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        HWND window = ::CreateWindowExW(0, L"IC34", L"", WS_CHILD | WS_VISIBLE, 5, 6, 80, 60, parent.get(),
                                        reinterpret_cast<HMENU>(7), nullptr,
                                        memory.Place(kind, &params, sizeof params));
        // Creation has no one to report to: a record that is not all there is not read.
        ASSERT_NE(window, nullptr) << what;
        // A load without a record is a cheap sign of life. It must be refused with the load's own
        // error code, which only a control that was set up and handles its messages can produce.
        EXPECT_EQ(::SendMessageW(window, ICM_LOAD, 0, 0), 0) << what << ": the control works";
        EXPECT_EQ(::GetICErrorCode(), 0x030905u) << what;
        ::DestroyWindow(window);
    }
}

// Only the record is in bad memory; the PNG it points to is good. A failure can therefore come
// only from reading the record.
TEST_F(HostMemory, LoadRequestRecord) {
    const ICLoadRequest request = MemoryRequest(png.data(), static_cast<std::uint32_t>(png.size()));
    struct Case { Kind kind; LRESULT result; DWORD code; LRESULT format; };
    for (const Case& c : {Case{BadMemory::AtEdge, 1, 0, 4}, Case{BadMemory::OneShort, 0, 0x030905, 6},
                          Case{BadMemory::Wild, 0, 0x030905, 6}, Case{BadMemory::Decommitted, 0, 0x030905, 6}}) {
        const char* what = BadMemory::Name(c.kind);
        // Reloaded for each case, because the case that works leaves the PNG behind and the next
        // one has to start from format 6 again.
        LoadGif();
        EXPECT_EQ(::SendMessageW(control, ICM_LOAD, 0, memory.PlaceParam(c.kind, request)), c.result) << what;
        EXPECT_EQ(Reported(what), c.code) << what;
        EXPECT_EQ(Format(), c.format) << what << ": a record that is not there loses nothing";
    }
}

// The counterpart of LoadRequestRecord: the record is a good local and only the data it points to
// is bad, cut off or shorter than the stated size.
TEST_F(HostMemory, LoadRequestData) {
    auto block = BlockByValue(png);
    auto hugeBlock = block;
    const std::uint32_t huge = 0x40000000;
    // Overwrites the size in the block's header, the four bytes at offset 4, with 0x40000000 (1
    // GiB). It is sent with length 0, so that this size is what the control has to go by. The copy
    // goes through memcpy because the bytes need not be aligned for a 32-bit write.
    std::memcpy(&hugeBlock[4], &huge, sizeof huge);
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const char* what;
        Kind kind;
        const std::vector<std::uint8_t>* bytes; // placed as `kind` says
        std::uint32_t length;                   // 0: the placed size
        bool unknownLength;                     // length 0 in the record
        LRESULT result;
        DWORD code;
        LRESULT format;
    };
    const std::vector<std::uint8_t> noPicture(garbage, garbage + sizeof garbage);
    // Ten bytes include the size field at offsets 4 to 7 but not the whole header. With an unknown
    // length the control has to read on past the end of the page, which is an error, while the
    // same ten bytes sent with length 10 are a silent miss.
    const std::vector<std::uint8_t> header(block.begin(), block.begin() + 10);
    const Case cases[] = {
        {"picture at the edge", BadMemory::AtEdge, &png, 0, false, 1, 0, 4},
        {"block at the edge, unknown length", BadMemory::AtEdge, &block, 0, true, 1, 0, 4},
        {"picture one byte short", BadMemory::OneShort, &png, 0, false, 0, 0x030905, 6},
        {"block one byte short, unknown length", BadMemory::OneShort, &block, 0, true, 0, 0x030905, 6},
        {"wild", BadMemory::Wild, &png, 0, false, 0, 0x030905, 6},
        {"wild, unknown length", BadMemory::Wild, &block, 0, true, 0, 0x030905, 6},
        {"decommitted", BadMemory::Decommitted, &png, 0, false, 0, 0x030905, 6},
        {"length far beyond the readable memory", BadMemory::AtEdge, &png, 0x10000000, false, 0, 0x030905, 6},
        {"block size far beyond the readable memory", BadMemory::AtEdge, &hugeBlock, 0, true, 0, 0x030905, 6},
        {"block header cut by the page end", BadMemory::AtEdge, &header, 0, true, 0, 0x030905, 6},
        // Readable bytes that hold no picture stay a silent miss, and empty the control.
        {"readable bytes that are no picture", BadMemory::AtEdge, &noPicture, 0, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        LoadGif();
        const std::uint8_t* data = memory.Place(c.kind, c.bytes->data(), c.bytes->size());
        // An unknown length wins over the other two, then a stated length, then the real size. For
        // example, the garbage case sends 12, the far-too-long case sends 0x10000000 whatever the
        // PNG's size, and the block cases marked unknown send 0.
        const std::uint32_t length =
            c.unknownLength ? 0 : c.length ? c.length : static_cast<std::uint32_t>(c.bytes->size());
        ICLoadRequest request = MemoryRequest(data, length);
        EXPECT_EQ(::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)), c.result) << c.what;
        EXPECT_EQ(Reported(c.what), c.code) << c.what;
        EXPECT_EQ(Format(), c.format) << c.what;
    }
}

TEST_F(HostMemory, SourceNameBuffer) {
    // Loading by reference gives the control a source name to hand out.
    const auto block = BlockByReference(CorpusPath(L"picture.gif"));
    ASSERT_EQ(LoadFromMemory(control, block.data(), static_cast<std::uint32_t>(block.size())), 1);
    wchar_t name[MAX_PATH];
    // A first call with a good buffer gives the expected text and its length, which the calls on
    // placed memory are compared with.
    const LRESULT length = ::SendMessageW(control, ICM_GETSOURCE, MAX_PATH, reinterpret_cast<LPARAM>(name));
    ASSERT_GT(length, 0);
    // The returned length leaves out the terminating NUL, so the buffer needs one more character.
    // The message takes this capacity in characters, while Place below takes bytes. With one byte
    // missing, it is the NUL that no longer fits.
    const std::size_t capacity = static_cast<std::size_t>(length) + 1;
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        auto* buffer = reinterpret_cast<wchar_t*>(memory.Place(kind, nullptr, capacity * sizeof(wchar_t)));
        const bool there = kind == BadMemory::AtEdge;
        EXPECT_EQ(::SendMessageW(control, ICM_GETSOURCE, capacity, reinterpret_cast<LPARAM>(buffer)),
                  there ? length : 0)
            << what;
        EXPECT_EQ(Reported(what), there ? 0 : HardwareFault) << what;
        if (there) {
            EXPECT_EQ(std::wstring(buffer), std::wstring(name));
        }
    }
}

// The message passes an address but no size, so the host has to allocate what ICM_BLOCKSIZE
// reports and the control must write exactly that much.
TEST_F(HostMemory, SaveBlockDestination) {
    const auto named = BlockByReference(CorpusPath(L"picture.gif"));
    ASSERT_EQ(LoadFromMemory(control, named.data(), static_cast<std::uint32_t>(named.size())), 1);
    const LRESULT size = ::SendMessageW(control, ICM_BLOCKSIZE, 0, 0);
    ASSERT_GT(size, 26);
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        std::uint8_t* target = memory.Place(kind, nullptr, static_cast<std::size_t>(size));
        const bool there = kind == BadMemory::AtEdge;
        // On success the result is the address just behind the written block, not a count: a block
        // of 100 bytes saved at 0x1000 returns 0x1064. On failure it is 0.
        EXPECT_EQ(::SendMessageW(control, ICM_SAVEBLOCK, 0, reinterpret_cast<LPARAM>(target)),
                  there ? reinterpret_cast<LRESULT>(target + size) : 0)
            << what;
        EXPECT_EQ(Reported(what), there ? 0u : 0x030307u) << what;
    }
}

TEST_F(HostMemory, BlockFileDisplaySize) {
    TempFile file(BlockByValue(png));
    HANDLE in = ::CreateFileW(file.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // Starting values that a display size would not have, so that a write by the control shows.
    const std::int32_t unset[2] = {-1, -1};
    // One handle serves all passes, so each pass first moves the file position back to the start;
    // otherwise the next load would begin behind the block.
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        ::SetFilePointer(in, 0, nullptr, FILE_BEGIN);
        auto* display = reinterpret_cast<std::int32_t*>(memory.Place(kind, unset, sizeof unset));
        const bool there = kind == BadMemory::AtEdge;
        // The result covers the whole message, so a bad display pointer makes it 0 although the
        // block in the file was read and its picture kept.
        EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCKFILE, reinterpret_cast<WPARAM>(in),
                                 reinterpret_cast<LPARAM>(display)),
                  there ? 1 : 0)
            << what;
        EXPECT_EQ(Reported(what), there ? 0 : HardwareFault) << what;
        EXPECT_EQ(Format(), 4) << what << ": the picture itself loaded";
        // Of the failing kinds only this one can be looked at afterwards: 7 of the 8 bytes are
        // there, so display[0] is readable. Reading a wild or decommitted address here would fault
        // in the test itself.
        if (kind == BadMemory::OneShort) {
            EXPECT_EQ(display[0], -1) << "nothing is written into a short buffer";
        }
        if (there) {
            EXPECT_GT(display[0], 0);
        }
    }
    ::CloseHandle(in);
}

// The reading side of SaveBlockDestination: again no length is passed, so the control learns from
// the block itself how far to read, and returns the address just behind it on success.
TEST_F(HostMemory, BlockFromMemory) {
    const auto block = BlockByValue(png);
    struct Case { Kind kind; bool loads; };
    for (const Case& c : {Case{BadMemory::AtEdge, true}, Case{BadMemory::OneShort, false},
                          Case{BadMemory::Wild, false}, Case{BadMemory::Decommitted, false}}) {
        const char* what = BadMemory::Name(c.kind);
        // Puts the GIF back, so that a refused block can be seen to leave format 6 in place.
        LoadGif();
        const std::uint8_t* at = memory.Place(c.kind, block.data(), block.size());
        // A block that ends at the readable memory's end has an end mark behind it.
        EXPECT_EQ(::SendMessageW(control, ICM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(at)),
                  c.loads ? reinterpret_cast<LRESULT>(at + block.size()) : 0)
            << what;
        EXPECT_EQ(Reported(what), c.loads ? 0u : 0x03030Au) << what;
        EXPECT_EQ(Format(), c.loads ? 4 : 6) << what;
    }
}

TEST_F(HostMemory, DrawingRectangles) {
    LoadGif();
    Canvas canvas(120, 120);
    const RECT rect{0, 0, 100, 100};
    struct Message { const char* name; UINT message; LRESULT done; };
    // ICM_DRAWFRAME returns 0 even when it has drawn, so for that message only the reported code
    // tells success from failure. The other two return 1 when done.
    for (const Message& m : {Message{"1224", ICM_DRAWZOOMED, 1}, Message{"2028", ICM_DRAW, 1},
                             Message{"2033", ICM_DRAWFRAME, 0}}) {
        for (Kind kind : BadMemory::kinds) {
            const std::string what = std::string(m.name) + ", " + BadMemory::Name(kind);
            const bool there = kind == BadMemory::AtEdge;
            EXPECT_EQ(::SendMessageW(control, m.message, reinterpret_cast<WPARAM>(canvas.dc()),
                                     memory.PlaceParam(kind, rect)),
                      there ? m.done : 0)
                << what;
            EXPECT_EQ(Reported(what.c_str()), there ? 0 : HardwareFault) << what;
        }
    }
}

// A request with neither a buffer nor a file only prepares: nothing is saved, and the control
// writes the size needed into the length field.
ICSaveRequest PrepareRequest() {
    ICSaveRequest request{};
    request.size = sizeof request;
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    return request;
}

// Going through uintptr_t fills the upper half of the 64-bit field with zeros when pointers have
// 32 bits: 0x80001000 becomes 0x0000000080001000 and is not sign-extended.
ULONGLONG Address(const void* p) { return static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(p)); }

// A preparing request names no other memory, so the record is the only thing that can be bad. It
// is written as well as read, because the length goes back into it.
TEST_F(HostMemory, SaveRequestRecord) {
    LoadGif();
    const ICSaveRequest request = PrepareRequest();
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        const bool there = kind == BadMemory::AtEdge;
        EXPECT_EQ(::SendMessageW(control, ICM_SAVE, 0, memory.PlaceParam(kind, request)), there ? 1 : 0) << what;
        EXPECT_EQ(Reported(what), there ? 0u : 0x030908u) << what;
    }
}

TEST_F(HostMemory, SaveRequestPointers) {
    LoadGif();
    ICSaveRequest prepare = PrepareRequest();
    ASSERT_EQ(::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&prepare)), 1);
    // The size from a good preparing call is the exact size of the buffer placed below, so a
    // buffer at the edge has not one byte to spare.
    const DWORD prepared = prepare.length;
    ASSERT_GT(prepared, 0u);
    const RECT rect{-10000, -10000, 10000, 10000};
    const std::wstring folder = L"C:\\", name = L"picture.gif";
    // A bad buffer has a code of its own. The other pointers count as part of the request and give
    // the same code as a record that is missing itself.
    struct Field { const char* name; DWORD badCode; };
    for (const Field& f : {Field{"buffer", 0x030503}, Field{"target", 0x030908}, Field{"clip", 0x030908},
                           Field{"directory", 0x030908}, Field{"fileName", 0x030908}}) {
        for (Kind kind : BadMemory::kinds) {
            const std::string what = std::string(f.name) + ", " + BadMemory::Name(kind);
            // A std::string, so that the comparisons below look at the text and not at the
            // addresses of two literals.
            const std::string field = f.name;
            ICSaveRequest request = PrepareRequest();
            // Only this case really saves into memory. The others leave the buffer null and stay
            // preparing requests, which shows that their pointers are already read at that stage.
            if (field == "buffer") {
                request.buffer = Address(memory.Place(kind, nullptr, prepared));
                request.length = prepared;
            } else if (field == "target") {
                request.target = Address(memory.Place(kind, &rect, sizeof rect));
            } else if (field == "clip") {
                request.target = Address(&rect); // a clip counts against a target
                request.clip = Address(memory.Place(kind, &rect, sizeof rect));
            } else {
                const std::wstring& text = field == "directory" ? folder : name;
                // The + 1 takes in the NUL: the folder's 3 characters take 8 bytes and the name's
                // 11 take 24. One byte short therefore cuts the NUL and leaves the visible text
                // whole.
                const ULONGLONG placed = Address(memory.Place(kind, text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
                // The name counts only with a folder beside it.
                request.directory = field == "directory" ? placed : Address(folder.c_str());
                // Exactly one of the two strings is in placed memory and the other is good, so a
                // failure points to the string under test.
                request.fileName = field == "directory" ? Address(name.c_str()) : placed;
            }
            const bool there = kind == BadMemory::AtEdge;
            EXPECT_EQ(::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&request)), there ? 1 : 0) << what;
            EXPECT_EQ(Reported(what.c_str()), there ? 0u : f.badCode) << what;
        }
    }
}

// Every failure of 1628 only selects its result. A record or a name that is not there (or whose
// NUL is not) is bad input, not a missing file: 0x20000, nothing reported, nothing lost.
TEST_F(HostMemory, LoadRecord) {
    const std::wstring path = CorpusPath(L"picture.png");
    constexpr LRESULT BadInput = 0x20000;
    // badRecord chooses what goes into bad memory: the record itself, with a good name, or the
    // name, with a good record.
    struct Case { const char* what; bool badRecord; Kind kind; };
    for (const Case& c : {Case{"record", true, BadMemory::AtEdge}, Case{"record", true, BadMemory::OneShort},
                          Case{"record", true, BadMemory::Wild}, Case{"record", true, BadMemory::Decommitted},
                          Case{"name", false, BadMemory::AtEdge}, Case{"name", false, BadMemory::OneShort},
                          Case{"name", false, BadMemory::Wild}, Case{"name", false, BadMemory::Decommitted}}) {
        const std::string what = std::string(c.what) + ", " + BadMemory::Name(c.kind);
        LoadGif();
        ICLoadRecord record{sizeof(ICLoadRecord), 0, Address(path.c_str()), 0, 0};
        // When only the name is bad, this address stays in use. The record is changed after it is
        // taken but before the message is sent, so the control sees the new fileName.
        LPARAM sent = reinterpret_cast<LPARAM>(&record);
        if (c.badRecord) sent = memory.PlaceParam(c.kind, record);
        else record.fileName = Address(memory.Place(c.kind, path.c_str(), (path.size() + 1) * sizeof(wchar_t)));
        const LRESULT result = ::SendMessageW(control, ICM_LOADRECORD, 0, sent);
        EXPECT_EQ(Reported(what.c_str()), 0u) << what;
        // Success is judged by the picture alone, while a failure must also return BadInput.
        // Reported cannot tell the two apart here, since it must be 0 in both.
        if (c.kind == BadMemory::AtEdge) {
            EXPECT_EQ(Format(), 4) << what;
        } else {
            EXPECT_EQ(result, BadInput) << what;
            EXPECT_EQ(Format(), 6) << what;
        }
    }
}

// A COM call first reads the object's vtable address from its first bytes, so with unreadable
// memory the paste fails before any method of the object is entered.
TEST_F(HostMemory, PasteFromDataObject) {
    constexpr DWORD PasteFailure = 0x030108; // the paste's code for anything but a shortage
    for (Kind kind : {BadMemory::Wild, BadMemory::Decommitted}) {
        const char* what = BadMemory::Name(kind);
        LoadGif();
        // An object pointer has no length: only where it points can be bad.
        EXPECT_EQ(::SendMessageW(control, ICM_PASTEFROM, 0, reinterpret_cast<LPARAM>(memory.Place(kind, nullptr, 8))), 0)
            << what;
        EXPECT_EQ(Reported(what), PasteFailure) << what;
        EXPECT_EQ(Format(), 6) << what << ": a failed paste loses nothing";
    }
}

// The page messages carry numbers, not pointers: a page index that looks like an address into bad
// memory is a page out of range, and lParam is never read.
TEST_F(HostMemory, PageMessagesReadNoPointers) {
    LoadGif();
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        const auto address = reinterpret_cast<std::uintptr_t>(memory.Place(kind, nullptr, 64));
        EXPECT_EQ(::SendMessageW(control, ICM_GETPAGECOUNT, address, static_cast<LPARAM>(address)), 1) << what;
        EXPECT_EQ(::SendMessageW(control, ICM_GETPAGE, address, static_cast<LPARAM>(address)), 0) << what;
        // Pages count from 0 and the GIF has one, so 0 is the only index that can be selected. The
        // address in lParam must make no difference.
        EXPECT_EQ(::SendMessageW(control, ICM_SELECTPAGE, 0, static_cast<LPARAM>(address)), 1) << what;
        // Checked between the two selections, so that the error of the second is counted by
        // itself.
        EXPECT_EQ(Reported(what), 0u) << what;
        EXPECT_EQ(::SendMessageW(control, ICM_SELECTPAGE, address, static_cast<LPARAM>(address)), 0) << what;
        EXPECT_EQ(Reported(what), static_cast<DWORD>(IC_ERROR_PAGE_OUT_OF_RANGE)) << what;
    }
    EXPECT_EQ(Format(), 6) << "nothing lost";
}

// WM_GETOBJECT carries an object id, not a pointer: an lParam that looks like an address into
// bad memory is never read, and only its low 32 bits name the object. Its wParam goes to the
// system as the request's own tag, whatever it holds.
TEST_F(HostMemory, ObjectRequestParametersAreNeverRead) {
    LoadGif();
    // OBJID_CLIENT is a negative LONG. The step through DWORD keeps it at 0xFFFFFFFC with zeros
    // above, where a direct cast to a 64-bit LPARAM would fill the upper half with ones.
    constexpr LPARAM ClientId = static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT));
    for (Kind kind : BadMemory::kinds) {
        const char* what = BadMemory::Name(kind);
        const auto address = reinterpret_cast<LPARAM>(memory.Place(kind, nullptr, 64));
        EXPECT_EQ(::SendMessageW(control, WM_GETOBJECT, 0, address), ::DefWindowProcW(control, WM_GETOBJECT, 0, address))
            << what << ": an address is no object id of the control's";
        // Keeps the upper half of the address and puts the object id below it: 0x000001F2A0010000
        // becomes 0x000001F2FFFFFFFC. In a 32-bit build the mask is 0 and this is simply ClientId.
        const auto high = static_cast<LPARAM>(static_cast<ULONG_PTR>(address) & ~ULONG_PTR{0xFFFFFFFF}) | ClientId;
        for (const auto& [wParam, lParam] : {std::pair{WPARAM{0}, high}, std::pair{static_cast<WPARAM>(address), ClientId}}) {
            const LRESULT result = ::SendMessageW(control, WM_GETOBJECT, wParam, lParam);
            EXPECT_GT(result, 0) << what;
            IAccessible* object = nullptr;
            // The result has to be turned back into an object with the same wParam it was asked
            // for with, so a control that changed or dropped that value would fail here.
            EXPECT_EQ(::ObjectFromLresult(result, __uuidof(IAccessible), wParam, reinterpret_cast<void**>(&object)), S_OK)
                << what;
            // ObjectFromLresult hands over a reference, which has to be given back on each pass.
            if (object) object->Release();
        }
        EXPECT_EQ(Reported(what), 0u) << what;
    }
    EXPECT_EQ(Format(), 6) << "nothing lost";
}

} // namespace
} // namespace wk::qzic::test
