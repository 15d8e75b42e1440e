// Pasting from an OLE data object written here: its enumeration order decides, each format is
// taken only in the medium its handler reads, and an object that fails changes nothing.
#include <gtest/gtest.h>

#include <ole2.h>

#include "tests/win/control/clipboard/clip_fixture.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"

#include <cstring>
#include <functional>
#include <vector>

namespace wk::qzic::test {

namespace {

// One format of the test object. `make` builds a new medium on every GetData call, because whoever
// receives a medium also releases it. The media here leave pUnkForRelease null, so that release
// frees the handle itself.
struct Offer {
    CLIPFORMAT format;
    DWORD tymed;                       // the media the object says it offers
    std::function<STGMEDIUM()> make;   // what GetData hands out
};

// Returns an unlocked movable block that the caller owns; the medium it is put into passes that
// ownership on.
HGLOBAL GlobalOf(const Bytes& bytes) {
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    return block;
}

// Lives on the heap and deletes itself with its last reference, unlike TestDataObject.
class FormatEnumerator final : public IEnumFORMATETC {
public:
    // Keeps its own list, so the enumeration does not depend on the vector that EnumFormatEtc
    // built.
    explicit FormatEnumerator(std::vector<FORMATETC> formats) : formats_(std::move(formats)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ is gone after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The position carries over between calls, and S_FALSE reports that fewer entries were
    // delivered than requested. With three formats and a count of 2, the first call gives two and
    // S_OK, the second one and S_FALSE, and the third none and S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        ULONG n = 0;
        while (n < count && next_ < formats_.size()) {
            out[n] = formats_[next_++];
            // A target device the caller must free, as real objects hand out.
            out[n].ptd = static_cast<DVTARGETDEVICE*>(::CoTaskMemAlloc(sizeof(DVTARGETDEVICE)));
            std::memset(out[n].ptd, 0, sizeof(DVTARGETDEVICE));
            // tdSize covers the whole structure, while the zeroed name offsets say that it names
            // no driver, device or port.
            out[n].ptd->tdSize = sizeof(DVTARGETDEVICE);
            ++n;
        }
        // COM lets the caller pass null here when it asks for a single entry.
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // With Skip, Reset and Clone unimplemented, a caller can only walk the list once, through
    // Next.
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    std::vector<FORMATETC> formats_;
    std::size_t next_ = 0;
    // This first reference belongs to the caller of EnumFormatEtc, which is why that method does
    // not call AddRef.
    ULONG refs_ = 1;
};

class TestDataObject final : public IDataObject {
public:
    std::vector<Offer> offers;
    bool failEnum = false;
    bool failGetData = false;
    std::vector<FORMATETC> asked; // what GetData was called with
    // Starts with the test's own reference. A count back at 1 after a paste shows that the
    // control's AddRef and Release calls balance.
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; } // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // Recorded before any check, so refused and failing requests count as well.
        asked.push_back(*format);
        if (failGetData) return E_FAIL;
        for (const Offer& offer : offers)
            if (offer.format == format->cfFormat && (offer.tymed & format->tymed)) {
                *medium = offer.make();
                return S_OK;
            }
        // Reached when the format is absent and also when it is offered in another medium only.
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        // Only the reading direction is supported; failEnum makes the object fail before the
        // control sees a single format.
        if (failEnum || direction != DATADIR_GET) return E_FAIL;
        std::vector<FORMATETC> formats;
        // The order of `offers` becomes the order of the enumeration, which is what the order
        // cases vary. An lindex of -1 stands for the whole content.
        for (const Offer& offer : offers) formats.push_back({offer.format, nullptr, DVASPECT_CONTENT, -1, offer.tymed});
        *out = new FormatEnumerator(formats);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// The green band takes precedence over both halves, so (5, 7) is green although it lies on the
// left.
COLORREF Pattern(int x, int y) {
    if (y >= 6) return RGB(0, 160, 0);
    return x >= 6 ? RGB(0, 0, 255) : RGB(255, 0, 0);
}

Offer PngOffer() {
    // The number of a registered format is known only at run time, but it fits the 16 bits of
    // CLIPFORMAT.
    return {static_cast<CLIPFORMAT>(Registered(L"PNG")), TYMED_HGLOBAL, [] {
                STGMEDIUM m{};
                m.tymed = TYMED_HGLOBAL;
                m.hGlobal = GlobalOf(ClipCorpus(L"picture.png"));
                return m;
            }};
}
Offer EmfOffer() {
    return {CF_ENHMETAFILE, TYMED_ENHMF, [] {
                const Bytes bits = RecordedEmf();
                STGMEDIUM m{};
                m.tymed = TYMED_ENHMF;
                // The new metafile holds its own copy of the bits, so the vector may go when the
                // lambda returns.
                m.hEnhMetaFile = ::SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
                return m;
            }};
}
Offer BitmapOffer() {
    return {CF_BITMAP, TYMED_GDI, [] {
                STGMEDIUM m{};
                m.tymed = TYMED_GDI;
                const HDC screen = ::GetDC(nullptr);
                // Made compatible with the screen and not with the memory DC, which starts out
                // with a monochrome bitmap and would yield one without colours.
                const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 12, 8);
                const HDC memory = ::CreateCompatibleDC(screen);
                // The previous bitmap is kept so that it can be selected back. A bitmap can be
                // selected into only one DC at a time, so it must be out of this one before it is
                // handed over.
                const HGDIOBJ old = ::SelectObject(memory, bitmap);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 12; ++x) ::SetPixel(memory, x, y, Pattern(x, y));
                ::SelectObject(memory, old);
                ::DeleteDC(memory);
                ::ReleaseDC(nullptr, screen);
                m.hBitmap = bitmap;
                return m;
            }};
}
Offer MetafilePictOffer() {
    return {CF_METAFILEPICT, TYMED_MFPICT, [] {
                const Bytes bits = RecordedWmf();
                // Two levels of ownership: the global block holds the METAFILEPICT, and its hMF
                // field holds the metafile. Releasing a TYMED_MFPICT medium frees both.
                const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
                auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block));
                picture->mm = MM_ANISOTROPIC;
                // 1058 by 794 hundredths of a millimetre, which is 40 by 30 pixels at 96 per inch.
                picture->xExt = MulDiv(40, 2540, 96);
                picture->yExt = MulDiv(30, 2540, 96);
                picture->hMF = ::SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
                ::GlobalUnlock(block);
                STGMEDIUM m{};
                m.tymed = TYMED_MFPICT;
                m.hMetaFilePict = block;
                return m;
            }};
}
// Well-formed text that the control has no use for; it serves as the entry to pass over or as the
// only, unusable offer.
Offer TextOffer() {
    return {CF_TEXT, TYMED_HGLOBAL, [] {
                STGMEDIUM m{};
                m.tymed = TYMED_HGLOBAL;
                m.hGlobal = GlobalOf(Bytes{'h', 'i', 0});
                return m;
            }};
}

class DataObjectPaste : public ClipboardTest {
protected:
    // OLE starts after the base fixture is set up and ends before that is torn down, so the window
    // exists throughout.
    void SetUp() override {
        ClipboardTest::SetUp();
        ::OleInitialize(nullptr);
    }
    void TearDown() override {
        ::OleUninitialize();
        ClipboardTest::TearDown();
    }
    LRESULT PasteFrom(TestDataObject& object) {
        // The cast to IDataObject* comes first because the message carries a bare number: the
        // control must receive the address of the interface, not that of the concrete class. The
        // message is sent and not posted, so the object on the stack outlives the call.
        return ::SendMessageW(window, ICM_PASTEFROM, 0, reinterpret_cast<LPARAM>(static_cast<IDataObject*>(&object)));
    }
    // The image format as the save filters report it: its position in the decoder list.
    WORD PictureFormat() { return LOWORD(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0)); }
};

struct OrderCase {
    const char* name;
    // A function and not a vector, so that the offers are built when the test runs and not during
    // static initialization.
    std::vector<Offer> (*offers)();
    // 0 stands for the registered PNG format, whose number is not a constant; the test fills it
    // in.
    CLIPFORMAT chosen;
    DWORD medium;
    WORD format; // built-in format number the control then holds
};

const OrderCase orderCases[] = {
    {"PngAlone", [] { return std::vector<Offer>{PngOffer()}; }, 0, TYMED_HGLOBAL, 4},
    {"BitmapThroughGdi", [] { return std::vector<Offer>{BitmapOffer()}; }, CF_BITMAP, TYMED_GDI, 3},
    {"EnhancedMetafile", [] { return std::vector<Offer>{EmfOffer()}; }, CF_ENHMETAFILE, TYMED_ENHMF, 7},
    {"MetafilePicture", [] { return std::vector<Offer>{MetafilePictOffer()}; }, CF_METAFILEPICT, TYMED_MFPICT, 3},
    // The first usable format of the enumeration wins; text is passed over.
    {"TextThenEmfThenPng", [] { return std::vector<Offer>{TextOffer(), EmfOffer(), PngOffer()}; }, CF_ENHMETAFILE,
     TYMED_ENHMF, 7},
    {"PngThenEmf", [] { return std::vector<Offer>{PngOffer(), EmfOffer()}; }, 0, TYMED_HGLOBAL, 4},
    // A bitmap offered only in global memory is not taken.
    {"BitmapInTheWrongMedium",
     [] {
         // Only the announced medium changes. The control has to decide from the enumeration, skip
         // this entry and go on to the metafile picture.
         Offer wrong = BitmapOffer();
         wrong.tymed = TYMED_HGLOBAL;
         return std::vector<Offer>{wrong, MetafilePictOffer()};
     },
     CF_METAFILEPICT, TYMED_MFPICT, 3},
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class DataObjectOrder : public DataObjectPaste, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DataObjectOrder, TakesTheFirstUsableFormatInItsMedium) {
    const OrderCase& c = GetParam();
    TestDataObject object;
    object.offers = c.offers();
    EXPECT_EQ(PasteFrom(object), 1);
    // Exactly one request: the control chooses from the enumeration alone and does not probe
    // formats by trying GetData.
    ASSERT_EQ(object.asked.size(), 1u);
    const CLIPFORMAT chosen = c.chosen ? c.chosen : static_cast<CLIPFORMAT>(Registered(L"PNG"));
    EXPECT_EQ(object.asked[0].cfFormat, chosen);
    // The request must name the one medium that the handler reads.
    EXPECT_EQ(object.asked[0].tymed, c.medium);
    EXPECT_EQ(PictureFormat(), c.format);
    EXPECT_EQ(::GetICErrorCode(), 0u);
    EXPECT_EQ(object.refs, 1u) << "the control gives back every reference it took";
    const Raster paint = PaintOf(window);
    EXPECT_GT(paint.width, 1);
}

INSTANTIATE_TEST_SUITE_P(Offers, DataObjectOrder, ::testing::ValuesIn(orderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataObjectPaste, PastedBitmapShowsItsPixels) {
    TestDataObject object;
    object.offers = {BitmapOffer()};
    ASSERT_EQ(PasteFrom(object), 1);
    const Raster paint = PaintOf(window);
    ASSERT_EQ(paint.width, 12);
    // One point in each area: (2, 2) in the red half, (9, 2) in the blue half and (5, 7) in the
    // green band.
    EXPECT_TRUE(Near(paint.At(2, 2), RGB(255, 0, 0), 24));
    EXPECT_TRUE(Near(paint.At(9, 2), RGB(0, 0, 255), 24));
    EXPECT_TRUE(Near(paint.At(5, 7), RGB(0, 160, 0), 24));
}

// Two rows make the object itself fail through its flags; `nothingUsable` leaves the object
// working but replaces the PNG offer with text.
struct FailureCase {
    const char* name;
    bool failEnum;
    bool failGetData;
    bool nothingUsable;
};
const FailureCase failureCases[] = {
    {"EnumerationFails", true, false, false},
    {"GetDataFails", false, true, false},
    {"NothingUsable", false, false, true},
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DataObjectFailure : public DataObjectPaste, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DataObjectFailure, ChangesNothingAndReportsNothing) {
    const FailureCase& c = GetParam();
    // A loaded GIF is the witness: had the paste emptied or replaced the picture, the format below
    // would no longer be 6.
    ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.gif")), 1);
    // Drops the notices from the load, so that an error notice found later can only come from the
    // paste.
    parent.ClearNotices();
    TestDataObject object;
    object.offers = c.nothingUsable ? std::vector<Offer>{TextOffer()} : std::vector<Offer>{PngOffer()};
    object.failEnum = c.failEnum;
    object.failGetData = c.failGetData;
    // The message still answers 1 when the object gives nothing. A format that arrives but cannot
    // be decoded answers 0, as UnusableDibsFailAndEmpty shows.
    EXPECT_EQ(PasteFrom(object), 1);
    EXPECT_EQ(PictureFormat(), 6) << "the GIF is still there";
    EXPECT_TRUE(parent.NoticesWith(ICN_ERROR).empty());
    EXPECT_EQ(::GetICErrorCode(), 0u);
    EXPECT_EQ(object.refs, 1u);
}

INSTANTIATE_TEST_SUITE_P(Objects, DataObjectFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An object pointer into memory that cannot be read is reported, not called.
TEST_F(DataObjectPaste, UnreadableObjectIsReported) {
    // The address range is reserved but has no memory committed to it, so every read from it
    // faults. This gives a dependable bad address without guessing one.
    void* reserved = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_EQ(::SendMessageW(window, ICM_PASTEFROM, 0, reinterpret_cast<LPARAM>(reserved)), 0);
    EXPECT_EQ(::GetICErrorCode(), 0x030108u);
    ::VirtualFree(reserved, 0, MEM_RELEASE);
}

Offer DibOffer(Bytes block) {
    // The block is captured by value because `make` runs long after this function has returned.
    return {CF_DIB, TYMED_HGLOBAL, [block] {
                STGMEDIUM m{};
                m.tymed = TYMED_HGLOBAL;
                m.hGlobal = GlobalOf(block);
                return m;
            }};
}

// A DIB that is too short, or whose header claims the whole block, is refused and leaves the
// control empty.
TEST_F(DataObjectPaste, UnusableDibsFailAndEmpty) {
    Bytes claimsAll(40, 0);
    // The first byte is the low byte of the little-endian header size. A header of 40 bytes in a
    // block of 40 leaves no room for pixels, while the other block, of 16 bytes, cannot even hold
    // the header.
    claimsAll[0] = 40;
    for (const Bytes& block : {Bytes(16, 0), claimsAll}) {
        // Loaded again in each round, since the failed paste before it has emptied the control.
        ASSERT_EQ(LoadBytes(window, ClipCorpus(L"picture.gif")), 1);
        TestDataObject object;
        object.offers = {DibOffer(block)};
        EXPECT_EQ(PasteFrom(object), 0);
        EXPECT_EQ(::GetICErrorCode(), 0x030102u);
        // 0 means that no picture is held. This differs from a failing object, which leaves the
        // old picture in place.
        EXPECT_EQ(::SendMessageW(window, ICM_GETFILTERPOS, 0, 0), 0);
    }
}

// Negative extents in an anisotropic metafile picture: a square of two inches by the
// window's resolution, widened by the extents' ratio.
TEST_F(DataObjectPaste, MetafilePictureWithNegativeExtents) {
    TestDataObject object;
    Offer offer = MetafilePictOffer();
    // Only the builder is replaced; the format and the medium of the offer stay as they were.
    offer.make = [] {
        const Bytes bits = RecordedWmf();
        const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
        auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block));
        picture->mm = MM_ANISOTROPIC;
        // Negative extents give a ratio and no size, so the control has to choose the size itself.
        picture->xExt = -4;
        picture->yExt = -3;
        picture->hMF = ::SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
        ::GlobalUnlock(block);
        STGMEDIUM m{};
        m.tymed = TYMED_MFPICT;
        m.hMetaFilePict = block;
        return m;
    };
    object.offers = {offer};
    ASSERT_EQ(PasteFrom(object), 1);
    const SIZE size = NaturalSizeOf(window);
    // The signs cancel: 192 * 4 / 3 gives a width of 256 for a height of 192. The 96 assumes a
    // window at 96 dots per inch.
    EXPECT_EQ(size.cx, MulDiv(2 * 96, -4, -3));
    EXPECT_EQ(size.cy, 2 * 96);
}

// Through OLE's own view of the system clipboard, as a host would pass it. Expected to fail on
// Wine 8 (see CMakeLists.txt).
TEST_F(DataObjectPaste, DISABLED_OleClipboardOffersDibPlacedByWin32) {
    PeerPlace(L"dib", [] {
        const Bytes file = ClipCorpus(L"picture.bmp");
        // CF_DIB begins after the 14 byte file header.
        return Bytes(file.begin() + 14, file.end());
    }());
    IDataObject* clipboard = nullptr;
    ASSERT_EQ(::OleGetClipboard(&clipboard), S_OK);
    EXPECT_EQ(::SendMessageW(window, ICM_PASTEFROM, 0, reinterpret_cast<LPARAM>(clipboard)), 1);
    // Gives back the reference that OleGetClipboard handed to the test; the picture is checked
    // afterwards, so it must not depend on the object.
    clipboard->Release();
    EXPECT_EQ(PictureFormat(), 1);
}

} // namespace

} // namespace wk::qzic::test
