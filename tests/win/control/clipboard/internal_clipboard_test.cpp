// The internal clipboard on its own: owners, delayed entries and their render requests, and
// the clear that waits for a close.
#include <gtest/gtest.h>

#include "control/internal_clipboard.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/control_fixture.h"

#include <functional>
#include <vector>

namespace wk::qzic::test {

namespace {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

// A registered name gives the same id throughout the session, from a range (0xC000 to 0xFFFF) that
// no predefined format uses, so it cannot equal CF_DIB or CF_TIFF.
const UINT Registered = ::RegisterClipboardFormatW(L"qzic internal test");

// The block belongs to the caller until SetData accepts it, so the tests free one only after
// SetData returned null.
HGLOBAL Block(std::size_t size = 8) { return ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

// A window that answers render requests as the test says and records what it receives.
class Owner {
public:
    // The class is registered once, as a second RegisterClassW with the same name would fail. The
    // user data is set after creation, so messages sent during creation find no self and go to
    // DefWindowProcW.
    Owner() {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Procedure;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"qzic-clip-owner";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        window_ = ::CreateWindowExW(0, L"qzic-clip-owner", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Owner() { Destroy(); }
    // Clearing the handle keeps the destructor from destroying the window twice. The object is
    // still whole here, so messages sent during destruction can be recorded.
    void Destroy() {
        if (window_) ::DestroyWindow(window_);
        window_ = nullptr;
    }
    HWND get() const { return window_; }
    std::vector<UINT> received;
    std::function<void(UINT message, UINT format)> onRender;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS || message == WM_DESTROYCLIPBOARD)) {
            self->received.push_back(message);
            if (self->onRender) self->onRender(message, static_cast<UINT>(wParam));
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_;
};

class InternalClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { clip.Clear(); }
    // A failed ASSERT leaves the test body with the clipboard open, so it is closed first. Owners
    // local to the test are already destroyed when this runs.
    void TearDown() override {
        if (clip.IsOpen()) clip.Close();
        clip.Clear();
    }
    // Each id is the key to the next; 0 both starts and ends the walk. Some tests call this after
    // Close, so enumeration must work without an open clipboard.
    std::vector<UINT> Formats() const {
        std::vector<UINT> out;
        for (UINT f = clip.EnumFormats(0); f != 0; f = clip.EnumFormats(f)) out.push_back(f);
        return out;
    }
    InternalClipboard& clip = TheInternalClipboard();
};

TEST_F(InternalClipboardTest, OneOpenerAtATime) {
    EXPECT_TRUE(clip.Open(nullptr));
    // A null window is a valid opener, but a second open is refused even from the same one.
    EXPECT_FALSE(clip.Open(nullptr));
    EXPECT_TRUE(clip.Close());
    EXPECT_FALSE(clip.Close());
    Owner owner;
    // Copied before Destroy, because get() returns null afterwards and null would be accepted as
    // an opener.
    const HWND gone = owner.get();
    owner.Destroy();
    EXPECT_FALSE(clip.Open(gone)) << "a window that no longer exists cannot open it";
}

TEST_F(InternalClipboardTest, EmptiedWithoutAWindowRefusesData) {
    ASSERT_TRUE(clip.Open(nullptr));
    // Opened with null, Empty leaves no owner, and without one SetData returns null. The refused
    // block stays with the test, which frees it.
    ASSERT_TRUE(clip.Empty());
    const HGLOBAL block = Block();
    EXPECT_EQ(clip.SetData(CF_DIB, block, 8), nullptr);
    ::GlobalFree(block);
    EXPECT_EQ(clip.GetOwner(), nullptr);
    clip.Close();
}

TEST_F(InternalClipboardTest, PlacingAFormatAgainMovesItToTheEnd) {
    Owner owner;
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    EXPECT_NE(clip.SetData(CF_DIB, Block(), 8), nullptr);
    EXPECT_NE(clip.SetData(CF_TIFF, Block(), 8), nullptr);
    // Sizes 8 and 20 tell the two CF_DIB blocks apart. The order goes from DIB, TIFF to TIFF, DIB.
    const HGLOBAL second = Block(20);
    EXPECT_EQ(clip.SetData(CF_DIB, second, 20), second);
    EXPECT_EQ(Formats(), (std::vector<UINT>{CF_TIFF, CF_DIB}));
    const ClipDataView view = clip.GetData(CF_DIB);
    EXPECT_EQ(view.data, second);
    EXPECT_EQ(view.size, 20u);
    clip.Close();
}

TEST_F(InternalClipboardTest, RefusesHandlesThatAreNotWhatTheFormatSays) {
    Owner owner;
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    // A global block is not a GDI bitmap, so CF_BITMAP refuses it. The refusal leaves it intact:
    // the registered format below accepts the same block, which is then no longer the test's to
    // free.
    const HGLOBAL notBitmap = Block();
    EXPECT_EQ(clip.SetData(CF_BITMAP, notBitmap, 0), nullptr);
    // Zero-filled, so its hMF is null: big enough for the structure but without a metafile.
    const HGLOBAL emptyPicture = Block(sizeof(METAFILEPICT));
    EXPECT_EQ(clip.SetData(CF_METAFILEPICT, emptyPicture, 0), nullptr);
    EXPECT_EQ(clip.SetData(CF_TEXT, notBitmap, 0), nullptr) << "only picture and registered formats";
    EXPECT_NE(clip.SetData(Registered, notBitmap, 8), nullptr);
    EXPECT_EQ(Formats(), std::vector<UINT>{Registered});
    ::GlobalFree(emptyPicture);
    clip.Close();
}

TEST_F(InternalClipboardTest, DelayedEntryIsRenderedByItsOwner) {
    Owner owner;
    // Places the data without opening the clipboard, since the reader that asked has it open.
    owner.onRender = [&](UINT, UINT format) { TheInternalClipboard().SetData(format, Block(12), 12); };
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    clip.SetData(CF_DIB, nullptr, 0);
    clip.SetData(CF_TIFF, nullptr, 0);
    clip.Close();
    ASSERT_TRUE(clip.Open(nullptr));
    const ClipDataView view = clip.GetData(CF_TIFF);
    EXPECT_NE(view.data, nullptr);
    EXPECT_EQ(view.size, 12u);
    EXPECT_EQ(owner.received, std::vector<UINT>{WM_RENDERFORMAT});
    EXPECT_EQ(Formats(), (std::vector<UINT>{CF_DIB, CF_TIFF})) << "rendered in place, not moved";
    clip.Close();
}

TEST_F(InternalClipboardTest, OwnerThatPlacesNothingLosesTheEntry) {
    Owner owner;
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    // A null handle is a promise to render later. With onRender unset no data follows the request,
    // so GetData returns null and the promise is dropped.
    clip.SetData(CF_DIB, nullptr, 0);
    clip.Close();
    ASSERT_TRUE(clip.Open(nullptr));
    EXPECT_EQ(clip.GetData(CF_DIB).data, nullptr);
    EXPECT_FALSE(clip.IsFormatAvailable(CF_DIB));
    clip.Close();
}

TEST_F(InternalClipboardTest, DelayedEntriesGoWithTheirOwnerWindow) {
    Owner owner;
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    clip.SetData(CF_DIB, nullptr, 0);
    clip.SetData(CF_TIFF, Block(), 8);
    clip.Close();
    // No call to OwnerDestroyed follows, yet the promise for CF_DIB must end with the window.
    // CF_TIFF already has its data and needs no owner.
    owner.Destroy();
    ASSERT_TRUE(clip.Open(nullptr));
    EXPECT_EQ(clip.GetData(CF_DIB).data, nullptr);
    EXPECT_EQ(Formats(), std::vector<UINT>{CF_TIFF});
    clip.Close();
}

TEST_F(InternalClipboardTest, PreviousOwnerIsToldWhenItLosesItsPlace) {
    Owner first, second;
    ASSERT_TRUE(clip.Open(first.get()));
    clip.Empty();
    clip.Close();
    ASSERT_TRUE(clip.Open(second.get()));
    clip.Empty();
    clip.Close();
    EXPECT_EQ(first.received, std::vector<UINT>{WM_DESTROYCLIPBOARD});
    EXPECT_TRUE(second.received.empty());
}

TEST_F(InternalClipboardTest, ClearWhileOpenWaitsForTheClose) {
    Owner owner;
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    clip.SetData(CF_TIFF, Block(), 8);
    clip.Close();
    ASSERT_TRUE(clip.Open(nullptr));
    ::ICClearInternalClipboard();
    EXPECT_TRUE(clip.IsFormatAvailable(CF_TIFF)) << "a reader still has it open";
    // This Close carries out the waiting clear, which takes the owner as well as the data.
    EXPECT_TRUE(clip.Close());
    EXPECT_FALSE(clip.IsFormatAvailable(CF_TIFF));
    EXPECT_FALSE(clip.Close());
    EXPECT_EQ(clip.GetOwner(), nullptr);
}

TEST_F(InternalClipboardTest, DestroyedOwnerWithOnlyDelayedEntriesRendersThemAll) {
    Owner owner;
    owner.onRender = [&](UINT message, UINT) {
        if (message == WM_RENDERALLFORMATS) TheInternalClipboard().SetData(CF_DIB, Block(), 8);
    };
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    clip.SetData(CF_DIB, nullptr, 0);
    clip.SetData(CF_TIFF, nullptr, 0);
    clip.Close();
    // Called while the window still exists, so that it can answer. No entry has data, so a single
    // WM_RENDERALLFORMATS goes out; the answer fills CF_DIB, and CF_TIFF is dropped.
    clip.OwnerDestroyed(owner.get());
    EXPECT_EQ(owner.received, std::vector<UINT>{WM_RENDERALLFORMATS});
    EXPECT_EQ(Formats(), std::vector<UINT>{CF_DIB}) << "what stayed without data is gone";
}

TEST_F(InternalClipboardTest, DestroyedOwnerWithSomeDataRendersEachDelayedFormat) {
    Owner owner;
    std::vector<UINT> asked;
    owner.onRender = [&](UINT, UINT format) {
        asked.push_back(format);
        TheInternalClipboard().SetData(format, Block(), 8);
    };
    ASSERT_TRUE(clip.Open(owner.get()));
    clip.Empty();
    // One entry with data changes the way of asking: each promise gets its own request, in
    // clipboard order, and this format is not asked for.
    clip.SetData(Registered, Block(), 8);
    clip.SetData(CF_DIB, nullptr, 0);
    clip.SetData(CF_TIFF, nullptr, 0);
    clip.Close();
    clip.OwnerDestroyed(owner.get());
    EXPECT_EQ(asked, (std::vector<UINT>{CF_DIB, CF_TIFF}));
    EXPECT_EQ(Formats(), (std::vector<UINT>{Registered, CF_DIB, CF_TIFF}));
    ASSERT_TRUE(clip.Open(nullptr));
    EXPECT_NE(clip.GetData(CF_TIFF).data, nullptr);
    clip.Close();
}

} // namespace

} // namespace wk::qzic::test
