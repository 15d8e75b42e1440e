// Every allocation of a load, a drawing into the host's DC, a window paint at half size and at
// full size, a save (prepared in the picture's own format), a copy to the clipboard and a drawing
// after the caches were trimmed, of a paste, and of a screen reader's WM_GETOBJECT and reads,
// fails once, in turn (the own TIFF decoder's zero-filled raw rows among them, and a TIFF and a
// PNG of several bands, which the load decodes straight into the smaller view): the allocation
// seam refuses the N-th allocation for N = 1, 2, 3, ... until a run no longer
// reaches N. Each run must end with the message's out-of-memory report (a refused bitmap may
// instead be made smaller or left out without one), a load that reports success holding the
// whole picture, a working host and every graphics handle released. The sweep prints how many
// allocation points each picture has and what each kind of refusal ended with.
#include "tests/win/support/static_library.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/control_fixture.h"
#include "win/resources/allocation_seam.h"
#include "win/resources/owners.h"

#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace wk::qzic::test {
namespace {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

constexpr DWORD LoadOutOfMemory = 0x030906; // 1626
// What a paint may report when memory runs out: the drawing message's own out-of-memory code, the
// imaging component's when its DIB section is refused while the picture is decoded on the way,
// or a refused bitmap as a resource failure with the drawing's general code.
constexpr DWORD DrawOutOfMemory[] = {0x030901, 0x03100E, 0x030902};
// The same for the window's own paint, with its codes.
constexpr DWORD PaintOutOfMemory[] = {0x031302, 0x03100E, 0x031303};

// The save request's and the copy's out-of-memory codes.
constexpr DWORD SaveOutOfMemory[] = {0x030909};
constexpr DWORD CopyOutOfMemory[] = {0x030105};
constexpr DWORD PasteOutOfMemory = 0x030107;

const char* const kindNames[] = {"heap", "global", "bitmap", "zeroed"};

template <std::size_t N>
bool OneOf(DWORD code, const DWORD (&codes)[N]) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// What the runs of one sweep ended with, counted by kind of refusal, phase and codes, and how
// many allocation points the sweep found.
class SweepOutcomes {
public:
    // Counts run n. False when the run never asked for its n-th allocation: then every one before
    // it has failed once, and the sweep is over.
    bool Count(long n, bool reached, const char* phase,
               std::initializer_list<std::pair<const char*, DWORD>> codes) {
        std::string outcome = reached ? kindNames[static_cast<int>(allocation_test::Refused())] : "none";
        outcome.resize(7, ' ');
        outcome += "refused in ";
        outcome += reached ? phase : "";
        outcome.resize(24, ' ');
        const char* separator = ": ";
        for (const auto& [message, code] : codes) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%s %06lx", separator, message, code);
            outcome += text;
            separator = ", ";
        }
        ++outcomes_[outcome];
        if (reached) ++refusals_[static_cast<int>(allocation_test::Refused())];
        if (!reached) points_ = n - 1;
        return reached;
    }
    int Refusals(Allocation kind) const { return refusals_[static_cast<int>(kind)]; }
    void Print(const std::string& title) const {
        std::printf("%s: %ld allocation points\n", title.c_str(), points_);
        for (const auto& [outcome, count] : outcomes_) std::printf("  %5d x %s\n", count, outcome.c_str());
        EXPECT_GT(points_, 0);
    }

private:
    std::map<std::string, int> outcomes_;
    int refusals_[std::size(kindNames)] = {};
    long points_ = 0;
};

// Draws the control into the canvas (2028): a drawing that fails reports what memory ran out
// of, one that succeeds nothing. The code it left.
DWORD DrawChecked(HWND control, Canvas& canvas, const std::string& at) {
    const RECT rect{0, 0, canvas.width(), canvas.height()};
    const LRESULT drawn =
        ::SendMessageW(control, ICM_DRAW, reinterpret_cast<WPARAM>(canvas.dc()), reinterpret_cast<LPARAM>(&rect));
    const DWORD code = ::GetICErrorCode();
    if (drawn == 1) {
        EXPECT_EQ(code, 0u) << at;
    } else {
        EXPECT_TRUE(OneOf(code, DrawOutOfMemory)) << at << ": " << std::hex << code;
    }
    return code;
}

struct Picture {
    const char* name;
    LRESULT format;
    DWORD options = 0; // ICCreateOptions bits of the controls that load it
};

std::vector<std::uint8_t> BytesOf(const Picture& p) {
    const std::string name = p.name;
    if (name == "wmf") return PlaceableWmf(RecordedWmf(), 40, 30, 96);
    if (name == "emf") return RecordedEmf();
    return ReadCorpus(std::wstring(name.begin(), name.end()).c_str());
}

class AllocationFailure : public ControlTest, public ::testing::WithParamInterface<Picture> {
protected:
    LRESULT Format(HWND c) { return ::SendMessageW(c, ICM_GETFILTERPOS, 0, 0) & 0xFFFF; }
    HWND CreateFor(const Picture& picture) {
        ICCreateOptions options{};
        options.style = WS_CHILD | WS_CLIPSIBLINGS;
        options.options = picture.options;
        const RECT rect{10, 20, 110, 220};
        return ::CreateImageControlEx(parent.get(), 1, &rect, &options);
    }
};

using AllocationFailureOfPages = ControlTest;

TEST_P(AllocationFailure, EveryAllocationOfALoadAndAPaintMayFail) {
    const Picture& picture = GetParam();
    const auto bytes = BytesOf(picture);
    Canvas canvas(96, 96);
    SweepOutcomes outcomes;
    ::ShowWindow(parent.get(), SW_SHOWNOACTIVATE); // so that the control's window paints
    for (long n = 1;; ++n) {
        const std::string at = std::string(picture.name) + ", allocation " + std::to_string(n);
        const long handlesBefore = OwnedGraphicsHandles();
        HWND control = CreateFor(picture);
        allocation_test::Arm(n);
        const LRESULT loaded = LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        const DWORD loadCode = ::GetICErrorCode();
        const long seenByLoad = allocation_test::Seen();
        const DWORD drawCode = DrawChecked(control, canvas, at);
        const long seenByDraw = allocation_test::Seen();
        ::ShowWindow(control, SW_SHOWNOACTIVATE);
        // Painted at half size first: with no decoded bitmap left by the drawing, and a budget
        // that could not keep one (the tiny-budget run), the frame goes in bands into the scaler.
        ::SendMessageW(control, ICM_SETZOOM, 50, 0);
        ::InvalidateRect(control, nullptr, TRUE);
        ::UpdateWindow(control);
        const DWORD halfCode = ::GetICErrorCode();
        const long seenByHalf = allocation_test::Seen();
        ::SendMessageW(control, ICM_SETZOOM, 100, 0);
        ::InvalidateRect(control, nullptr, TRUE);
        ::UpdateWindow(control);
        const DWORD paintCode = ::GetICErrorCode();
        const long seenByPaint = allocation_test::Seen();
        ICSaveRequest save{};
        save.size = sizeof save;
        save.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
        const LRESULT saved = ::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&save));
        const DWORD saveCode = ::GetICErrorCode();
        const long seenBySave = allocation_test::Seen();
        ::SendMessageW(control, WM_COPY, 0, 0);
        const DWORD copyCode = ::GetICErrorCode();
        const long seenByCopy = allocation_test::Seen();
        // Hidden, the control lets its caches go when it moves; the next drawing decodes again.
        ::ShowWindow(control, SW_HIDE);
        ::SendMessageW(control, WM_MOVE, 0, 0);
        const DWORD redrawCode = DrawChecked(control, canvas, at);
        const long seen = allocation_test::Seen();
        allocation_test::Arm(0);
        const LRESULT format = Format(control);
        ::DestroyWindow(control);
        parent.ClearNotices();

        EXPECT_EQ(OwnedGraphicsHandles(), handlesBefore) << at;
        if (loaded == 1) {
            EXPECT_EQ(loadCode, 0u) << at;
            EXPECT_EQ(format, picture.format) << at << ": a load that succeeds holds the picture";
        } else {
            EXPECT_EQ(loadCode, LoadOutOfMemory) << at;
        }
        const bool reached = seen >= n;
        const bool bitmap = allocation_test::Refused() == Allocation::Bitmap;
        const char* phase = n <= seenByLoad    ? "load"
                            : n <= seenByDraw  ? "draw"
                            : n <= seenByHalf ? "half"
                            : n <= seenByPaint ? "paint"
                            : n <= seenBySave  ? "save"
                            : n <= seenByCopy  ? "copy"
                                               : "redraw";
        // Memory refused to a paint is reported; only a bitmap may be given up on quietly.
        const bool mustReport = reached && !bitmap;
        const std::string in = phase;
        EXPECT_FALSE(mustReport && in == "draw" && drawCode == 0) << at;
        EXPECT_TRUE(halfCode == 0 || OneOf(halfCode, PaintOutOfMemory)) << at << ": " << std::hex << halfCode;
        EXPECT_FALSE(mustReport && in == "half" && halfCode == 0) << at;
        EXPECT_TRUE(paintCode == 0 || OneOf(paintCode, PaintOutOfMemory)) << at << ": " << std::hex << paintCode;
        EXPECT_FALSE(mustReport && in == "paint" && paintCode == 0) << at;
        if (saved == 1) {
            EXPECT_EQ(saveCode, 0u) << at;
        } else {
            EXPECT_TRUE(OneOf(saveCode, SaveOutOfMemory)) << at << ": " << std::hex << saveCode;
        }
        EXPECT_FALSE(mustReport && in == "save" && saveCode == 0) << at;
        EXPECT_TRUE(copyCode == 0 || OneOf(copyCode, CopyOutOfMemory)) << at << ": " << std::hex << copyCode;
        EXPECT_FALSE(mustReport && in == "copy" && copyCode == 0) << at;
        EXPECT_FALSE(mustReport && in == "redraw" && redrawCode == 0) << at;
        if (!outcomes.Count(n, reached, phase,
                            {{"load", loadCode}, {"draw", drawCode}, {"half", halfCode}, {"paint", paintCode},
                             {"save", saveCode},
                             {"copy", copyCode}, {"redraw", redrawCode}}))
            break;
        ASSERT_LT(n, 100000) << "no end to the allocations";
    }
    outcomes.Print(std::string("allocation sweep ") + picture.name);
    // The own TIFF decoder's raw rows are a zero-filled block, which the seam refuses as well.
    if (picture.format == 2) {
        EXPECT_GT(outcomes.Refusals(Allocation::Zeroed), 0);
    }
}

// The clipboard holds what a control copied (rendered when that control was destroyed, so that
// the sweep fails the paste's allocations only). Each run pastes it into a fresh control and
// draws the result.
TEST_P(AllocationFailure, EveryAllocationOfAPasteMayFail) {
    const Picture& picture = GetParam();
    const auto bytes = BytesOf(picture);
    SIZE expected{};
    {
        HWND source = CreateFor(picture);
        ASSERT_EQ(LoadFromMemory(source, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
        ::SendMessageW(source, WM_COPY, 0, 0);
        ASSERT_EQ(::GetICErrorCode(), 0u);
        const LRESULT size = ::SendMessageW(source, ICM_GETSIZE, 0, 0);
        expected = {LOWORD(size), HIWORD(size)};
        ::DestroyWindow(source);
    }
    Canvas canvas(96, 96);
    SweepOutcomes outcomes;
    for (long n = 1;; ++n) {
        const std::string at = std::string(picture.name) + ", allocation " + std::to_string(n);
        const long handlesBefore = OwnedGraphicsHandles();
        HWND control = CreateFor(picture);
        allocation_test::Arm(n);
        ::SendMessageW(control, WM_PASTE, 0, 0);
        const DWORD pasteCode = ::GetICErrorCode();
        const long seenByPaste = allocation_test::Seen();
        const DWORD drawCode = DrawChecked(control, canvas, at);
        const long seen = allocation_test::Seen();
        allocation_test::Arm(0);
        const LRESULT size = ::SendMessageW(control, ICM_GETSIZE, 0, 0);
        ::DestroyWindow(control);
        parent.ClearNotices();

        EXPECT_EQ(OwnedGraphicsHandles(), handlesBefore) << at;
        const bool reached = seen >= n;
        const bool bitmap = allocation_test::Refused() == Allocation::Bitmap;
        const bool inPaste = reached && n <= seenByPaste;
        // A paste may get round a refusal (the TIFF decoder's falls back to the imaging component),
        // but what it reports as done is the whole picture.
        if (pasteCode == 0) {
            EXPECT_EQ(LOWORD(size), expected.cx) << at << ": a paste that succeeds holds the picture";
            EXPECT_EQ(HIWORD(size), expected.cy) << at;
        } else {
            EXPECT_EQ(pasteCode, PasteOutOfMemory) << at << ": " << std::hex << pasteCode;
        }
        EXPECT_FALSE(reached && !inPaste && !bitmap && drawCode == 0) << at;
        if (!outcomes.Count(n, reached, inPaste ? "paste" : "draw", {{"paste", pasteCode}, {"draw", drawCode}}))
            break;
        ASSERT_LT(n, 100000) << "no end to the allocations";
    }
    outcomes.Print(std::string("allocation sweep of a paste ") + picture.name);
}

// What a screen reader reads: the name and description through the control's accessible object,
// each with the call's result. It allocates nothing on the C++ heap until Finish, so that an armed
// sweep refuses only the library's allocations.
struct ReaderView {
    HRESULT request = S_OK; // WM_GETOBJECT's result when it failed, else S_OK
    HRESULT nameResult = E_FAIL, descriptionResult = E_FAIL;
    BSTR nameText = nullptr, descriptionText = nullptr;
    std::wstring name, description;

    // The texts as strings, the system's copies freed.
    ReaderView& Finish() {
        name = nameText ? nameText : L"";
        description = descriptionText ? descriptionText : L"";
        ::SysFreeString(std::exchange(nameText, nullptr));
        ::SysFreeString(std::exchange(descriptionText, nullptr));
        return *this;
    }
};

ReaderView ReadAsScreenReader(HWND control) {
    ReaderView view;
    const LPARAM client = static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT));
    const LRESULT result = ::SendMessageW(control, WM_GETOBJECT, 0, client);
    if (result <= 0) {
        view.request = static_cast<HRESULT>(result);
        return view;
    }
    IAccessible* object = nullptr;
    view.request = ::ObjectFromLresult(result, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&object));
    if (!object) return view;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    view.nameResult = object->get_accName(self, &view.nameText);
    view.descriptionResult = object->get_accDescription(self, &view.descriptionText);
    object->Release();
    return view;
}

// Each allocation of a WM_GETOBJECT and of the name and description a client then reads fails in
// turn. The request hands out the object or fails with E_OUTOFMEMORY and its out-of-memory report;
// a read that was refused memory says E_OUTOFMEMORY; what is read is whole; nothing is left behind.
TEST_P(AllocationFailure, EveryAllocationOfAScreenReadersRequestMayFail) {
    constexpr DWORD GetObjectOutOfMemory = 0x030919;
    const Picture& picture = GetParam();
    const auto bytes = BytesOf(picture);
    const auto load = [&](HWND c) { ASSERT_EQ(LoadFromMemory(c, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1); };
    ReaderView whole;
    {
        HWND control = CreateControl();
        load(control);
        ::SetWindowTextW(control, L"Scanned page");
        whole = ReadAsScreenReader(control);
        whole.Finish();
        ::DestroyWindow(control);
        ASSERT_EQ(whole.nameResult, S_OK);
        ASSERT_EQ(whole.descriptionResult, S_OK);
    }
    SweepOutcomes outcomes;
    for (long n = 1;; ++n) {
        const std::string at = std::string(picture.name) + ", allocation " + std::to_string(n);
        const long handlesBefore = OwnedGraphicsHandles();
        HWND control = CreateControl();
        load(control);
        ::SetWindowTextW(control, L"Scanned page");
        allocation_test::Arm(n);
        ReaderView view = ReadAsScreenReader(control);
        const long seen = allocation_test::Seen();
        allocation_test::Arm(0);
        view.Finish();
        const DWORD code = ::GetICErrorCode();
        // The control still answers in full once memory is back.
        ReaderView after = ReadAsScreenReader(control);
        after.Finish();
        ::DestroyWindow(control);
        parent.ClearNotices();

        EXPECT_EQ(OwnedGraphicsHandles(), handlesBefore) << at;
        EXPECT_EQ(after.name, whole.name) << at;
        EXPECT_EQ(after.description, whole.description) << at;
        if (view.request != S_OK) {
            EXPECT_EQ(view.request, E_OUTOFMEMORY) << at;
            EXPECT_EQ(code, GetObjectOutOfMemory) << at;
        } else {
            EXPECT_EQ(code, 0u) << at;
            for (const auto& [result, text, expected] :
                 {std::tuple{view.nameResult, view.name, whole.name},
                  std::tuple{view.descriptionResult, view.description, whole.description}}) {
                EXPECT_TRUE(result == S_OK || result == E_OUTOFMEMORY) << at << ": " << std::hex << result;
                EXPECT_EQ(text, result == S_OK ? expected : L"") << at;
            }
        }
        const bool reached = seen >= n;
        if (!outcomes.Count(n, reached, "request", {{"request", code}})) break;
        ASSERT_LT(n, 100000) << "no end to the allocations";
    }
    outcomes.Print(std::string("allocation sweep of a screen reader's request ") + picture.name);
}

// Each allocation of showing page 1 of a picture of three pages (through the TIFF decoder, through
// the imaging component) and of drawing it fails in turn. The page is shown whole, or the
// selection reports running out of memory and the page shown before is still shown and draws.
TEST_F(AllocationFailureOfPages, EveryAllocationOfAPageFlipMayFail) {
    constexpr DWORD SelectPageOutOfMemory[] = {0x03091B, 0x031001, 0x03100E};
    Canvas canvas(96, 96);
    for (const wchar_t* file : {L"pages.tif", L"frames.gif"}) {
        const auto bytes = ReadCorpus(file);
        SweepOutcomes outcomes;
        for (long n = 1;; ++n) {
            const std::string at = "page 1, allocation " + std::to_string(n);
            const long handlesBefore = OwnedGraphicsHandles();
            HWND control = CreateControl();
            ASSERT_EQ(LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
            const SIZE first{static_cast<short>(LOWORD(::SendMessageW(control, ICM_GETSIZE, 0, 0))), 0};
            allocation_test::Arm(n);
            const LRESULT selected = ::SendMessageW(control, ICM_SELECTPAGE, 1, 0);
            const DWORD selectCode = ::GetICErrorCode();
            const long seenBySelect = allocation_test::Seen();
            const DWORD drawCode = DrawChecked(control, canvas, at);
            const long seen = allocation_test::Seen();
            allocation_test::Arm(0);
            const LRESULT page = ::SendMessageW(control, ICM_GETPAGE, 0, 0);
            const SIZE shown{static_cast<short>(LOWORD(::SendMessageW(control, ICM_GETSIZE, 0, 0))), 0};
            const DWORD againCode = DrawChecked(control, canvas, at); // with memory back
            ::DestroyWindow(control);
            parent.ClearNotices();

            EXPECT_EQ(OwnedGraphicsHandles(), handlesBefore) << at;
            EXPECT_EQ(againCode, 0u) << at;
            if (selected == 1) {
                EXPECT_EQ(selectCode, 0u) << at;
                EXPECT_EQ(page, 1) << at;
            } else {
                EXPECT_TRUE(OneOf(selectCode, SelectPageOutOfMemory)) << at << ": " << std::hex << selectCode;
                EXPECT_EQ(page, 0) << at;
                EXPECT_EQ(shown.cx, first.cx) << at << ": the page shown before is shown";
            }
            const bool reached = seen >= n;
            if (!outcomes.Count(n, reached, n <= seenBySelect ? "select" : "draw",
                                {{"select", selectCode}, {"draw", drawCode}}))
                break;
            ASSERT_LT(n, 100000) << "no end to the allocations";
        }
        outcomes.Print("allocation sweep of a page flip");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AllocationFailure,
                         ::testing::Values(Picture{"picture.bmp", 1}, Picture{"picture.tif", 2},
                                           Picture{"large.tif", 2}, Picture{"wmf", 3},
                                           Picture{"picture.png", 4}, Picture{"large.png", 4},
                                           Picture{"picture.jpg", 5},
                                           Picture{"photo-turned.jpg", 5,
                                                   IC_OPTION_EXIF_ORIENTATION | IC_OPTION_COLOR_PROFILE},
                                           Picture{"picture.gif", 6}, Picture{"emf", 7}, Picture{"picture.svg", 8}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

} // namespace
} // namespace wk::qzic::test
