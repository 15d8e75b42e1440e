// What the imaging component's encoder is really given: a factory that hands out the real one
// wrapped, so that every option written into the encoder's property bag is recorded.
#include "image/format_table.h"
#include "image/wic_encode.h"
#include "image/wic_session.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/save_fixture.h"
#include "win/raster/dib.h"

#include <wincodec.h>

#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

struct Written {
    std::wstring name;
    VARTYPE type;
    double value;
    friend bool operator==(const Written&, const Written&) = default;
};
// Shared by all recording bags, because the tests never get hold of the bag objects themselves. A
// test that saves several times has to clear it before each save, or the entries of the earlier
// ones stay in front.
std::vector<Written> written; // by the encoders of the current test

// A COM object that counts its own references and forwards to the wrapped interface.
template <typename Interface>
class Wrapper : public Interface {
public:
    // Takes over the caller's reference to the inner object without an AddRef; the destructor
    // gives it back. The caller must not release the inner pointer after wrapping it.
    explicit Wrapper(Interface* inner) : inner_(inner) {}
    virtual ~Wrapper() { inner_->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Only the wrapped interface and IUnknown lead back to the wrapper. A query for another
        // interface is answered by the inner object, and calls made through that pointer are not
        // recorded.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        return inner_->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied to a local because the object, and references_ with it, is gone
        // after the delete. The counter is a plain integer, not an interlocked one, so a wrapper
        // has to be used from one thread at a time.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    Interface* inner_;

private:
    // Starts at one, for the pointer that replaces the inner one in the caller's out parameter.
    // The caller's single Release therefore destroys the wrapper, which in turn releases the inner
    // object.
    ULONG references_ = 1;
};

// Stands between the code that sets the encoder's options and the real bag. Only Write leaves a
// trace; the other methods forward, so the real encoder still finds the values when it reads its
// options through this object.
class RecordingBag final : public Wrapper<IPropertyBag2> {
public:
    using Wrapper::Wrapper;
    HRESULT STDMETHODCALLTYPE Read(ULONG n, PROPBAG2* bag, IErrorLog* log, VARIANT* values, HRESULT* errors) override {
        return inner_->Read(n, bag, log, values, errors);
    }
    HRESULT STDMETHODCALLTYPE Write(ULONG n, PROPBAG2* bag, VARIANT* values) override {
        for (ULONG i = 0; i < n; ++i) {
            const VARIANT& v = values[i];
            // Brings the variant to one number for comparison: a float is widened, a boolean
            // becomes 1.0 or 0.0 (VARIANT_TRUE itself is -1), and any other type gives -1.0, which
            // tells only that the type was not one of these two.
            const double value = v.vt == VT_R4 ? v.fltVal : v.vt == VT_BOOL ? (v.boolVal ? 1.0 : 0.0) : -1.0;
            // Recorded before the call is forwarded, so an option that the real bag refuses is
            // still seen. The name is copied into a wstring, since the string belongs to the
            // caller.
            written.push_back({bag[i].pstrName, v.vt, value});
        }
        return inner_->Write(n, bag, values);
    }
    HRESULT STDMETHODCALLTYPE CountProperties(ULONG* count) override { return inner_->CountProperties(count); }
    HRESULT STDMETHODCALLTYPE GetPropertyInfo(ULONG first, ULONG n, PROPBAG2* bag, ULONG* got) override {
        return inner_->GetPropertyInfo(first, n, bag, got);
    }
    HRESULT STDMETHODCALLTYPE LoadObject(LPCOLESTR name, DWORD hint, IUnknown* object, IErrorLog* log) override {
        return inner_->LoadObject(name, hint, object, log);
    }
};

// How the stand-in frames refuse pixels: not at all, only indexed ones (an encoder that lacks
// those), or every write.
enum class Refusal { None, Indexed, All };
// Read by the frames at the moment pixels are written, not when they are created, so a test can
// switch it after loading its picture and before saving.
Refusal refusal = Refusal::None;
std::vector<GUID> asked; // the pixel format each frame was asked for

// A real frame that can be told to turn pixels away. It notes each requested pixel format in
// SetPixelFormat, remembers there whether the outcome was an indexed one, and uses that in
// WriteSource to decide on the refusal.
class RefusingFrame final : public Wrapper<IWICBitmapFrameEncode> {
public:
    using Wrapper::Wrapper;
    HRESULT STDMETHODCALLTYPE Initialize(IPropertyBag2* o) override { return inner_->Initialize(o); }
    HRESULT STDMETHODCALLTYPE SetSize(UINT w, UINT h) override { return inner_->SetSize(w, h); }
    HRESULT STDMETHODCALLTYPE SetResolution(double x, double y) override { return inner_->SetResolution(x, y); }
    HRESULT STDMETHODCALLTYPE SetPixelFormat(WICPixelFormatGUID* f) override {
        // Must come before the inner call: the format is an in and out parameter, and the encoder
        // may replace it with the nearest one it supports. This list holds what was requested, not
        // what was granted.
        asked.push_back(*f);
        const HRESULT hr = inner_->SetPixelFormat(f);
        // Looks at the format after the inner call, so it is the one the encoder settled on that
        // counts as indexed.
        indexed_ = *f == GUID_WICPixelFormat8bppIndexed || *f == GUID_WICPixelFormat4bppIndexed ||
                   *f == GUID_WICPixelFormat2bppIndexed || *f == GUID_WICPixelFormat1bppIndexed;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetColorContexts(UINT n, IWICColorContext** c) override { return inner_->SetColorContexts(n, c); }
    HRESULT STDMETHODCALLTYPE SetPalette(IWICPalette* p) override { return inner_->SetPalette(p); }
    HRESULT STDMETHODCALLTYPE SetThumbnail(IWICBitmapSource* t) override { return inner_->SetThumbnail(t); }
    HRESULT STDMETHODCALLTYPE WritePixels(UINT n, UINT s, UINT b, BYTE* p) override { return inner_->WritePixels(n, s, b, p); }
    HRESULT STDMETHODCALLTYPE WriteSource(IWICBitmapSource* source, WICRect* rect) override {
        // The inner frame is not called on a refusal, so the real encoder gets nothing from this
        // write. With Refusal::Indexed a frame set to 24 bits still passes, which is what lets a
        // second attempt succeed.
        if (refusal == Refusal::All || (refusal == Refusal::Indexed && indexed_)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        return inner_->WriteSource(source, rect);
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return inner_->Commit(); }
    HRESULT STDMETHODCALLTYPE GetMetadataQueryWriter(IWICMetadataQueryWriter** w) override {
        return inner_->GetMetadataQueryWriter(w);
    }

private:
    bool indexed_ = false;
};

// The middle link of the chain: it comes from RecordingFactory::CreateEncoder, and each frame and
// option bag it creates is wrapped in turn.
class RecordingEncoder final : public Wrapper<IWICBitmapEncoder> {
public:
    using Wrapper::Wrapper;
    HRESULT STDMETHODCALLTYPE Initialize(IStream* s, WICBitmapEncoderCacheOption o) override { return inner_->Initialize(s, o); }
    HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* g) override { return inner_->GetContainerFormat(g); }
    HRESULT STDMETHODCALLTYPE GetEncoderInfo(IWICBitmapEncoderInfo** i) override { return inner_->GetEncoderInfo(i); }
    HRESULT STDMETHODCALLTYPE SetColorContexts(UINT n, IWICColorContext** c) override { return inner_->SetColorContexts(n, c); }
    HRESULT STDMETHODCALLTYPE SetPalette(IWICPalette* p) override { return inner_->SetPalette(p); }
    HRESULT STDMETHODCALLTYPE SetThumbnail(IWICBitmapSource* t) override { return inner_->SetThumbnail(t); }
    HRESULT STDMETHODCALLTYPE SetPreview(IWICBitmapSource* p) override { return inner_->SetPreview(p); }
    HRESULT STDMETHODCALLTYPE CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
        const HRESULT hr = inner_->CreateNewFrame(frame, options);
        // The options pointer is optional for the caller, hence the test before it is
        // dereferenced. The wrapped bag is what the caller later hands to the frame's Initialize.
        if (SUCCEEDED(hr) && options && *options) *options = new RecordingBag(*options);
        if (SUCCEEDED(hr) && *frame) *frame = new RefusingFrame(*frame);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return inner_->Commit(); }
    HRESULT STDMETHODCALLTYPE GetMetadataQueryWriter(IWICMetadataQueryWriter** w) override {
        return inner_->GetMetadataQueryWriter(w);
    }
};

// The entry to the chain of wrappers. Only CreateEncoder changes its result; decoders, palettes,
// converters and streams come back as the real factory made them.
class RecordingFactory final : public Wrapper<IWICImagingFactory> {
public:
    using Wrapper::Wrapper;
    HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID container, const GUID* vendor, IWICBitmapEncoder** out) override {
        const HRESULT hr = inner_->CreateEncoder(container, vendor, out);
        // The new wrapper takes the place of the real encoder in the out parameter and owns its
        // reference, so the count the caller sees stays one.
        if (SUCCEEDED(hr) && *out) *out = new RecordingEncoder(*out);
        return hr;
    }
    // Everything else goes to the real factory.
    HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR n, const GUID* v, DWORD a, WICDecodeOptions o, IWICBitmapDecoder** d) override { return inner_->CreateDecoderFromFilename(n, v, a, o, d); }
    HRESULT STDMETHODCALLTYPE CreateDecoderFromStream(IStream* s, const GUID* v, WICDecodeOptions o, IWICBitmapDecoder** d) override { return inner_->CreateDecoderFromStream(s, v, o, d); }
    HRESULT STDMETHODCALLTYPE CreateDecoderFromFileHandle(ULONG_PTR f, const GUID* v, WICDecodeOptions o, IWICBitmapDecoder** d) override { return inner_->CreateDecoderFromFileHandle(f, v, o, d); }
    HRESULT STDMETHODCALLTYPE CreateComponentInfo(REFCLSID c, IWICComponentInfo** i) override { return inner_->CreateComponentInfo(c, i); }
    HRESULT STDMETHODCALLTYPE CreateDecoder(REFGUID c, const GUID* v, IWICBitmapDecoder** d) override { return inner_->CreateDecoder(c, v, d); }
    HRESULT STDMETHODCALLTYPE CreatePalette(IWICPalette** p) override { return inner_->CreatePalette(p); }
    HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter** c) override { return inner_->CreateFormatConverter(c); }
    HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** s) override { return inner_->CreateBitmapScaler(s); }
    HRESULT STDMETHODCALLTYPE CreateBitmapClipper(IWICBitmapClipper** c) override { return inner_->CreateBitmapClipper(c); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFlipRotator(IWICBitmapFlipRotator** r) override { return inner_->CreateBitmapFlipRotator(r); }
    HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** s) override { return inner_->CreateStream(s); }
    HRESULT STDMETHODCALLTYPE CreateColorContext(IWICColorContext** c) override { return inner_->CreateColorContext(c); }
    HRESULT STDMETHODCALLTYPE CreateColorTransformer(IWICColorTransform** t) override { return inner_->CreateColorTransformer(t); }
    HRESULT STDMETHODCALLTYPE CreateBitmap(UINT w, UINT h, REFWICPixelFormatGUID f, WICBitmapCreateCacheOption o, IWICBitmap** b) override { return inner_->CreateBitmap(w, h, f, o, b); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource* s, WICBitmapCreateCacheOption o, IWICBitmap** b) override { return inner_->CreateBitmapFromSource(s, o, b); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromSourceRect(IWICBitmapSource* s, UINT x, UINT y, UINT w, UINT h, IWICBitmap** b) override { return inner_->CreateBitmapFromSourceRect(s, x, y, w, h, b); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromMemory(UINT w, UINT h, REFWICPixelFormatGUID f, UINT s, UINT n, BYTE* p, IWICBitmap** b) override { return inner_->CreateBitmapFromMemory(w, h, f, s, n, p, b); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromHBITMAP(HBITMAP h, HPALETTE p, WICBitmapAlphaChannelOption o, IWICBitmap** b) override { return inner_->CreateBitmapFromHBITMAP(h, p, o, b); }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromHICON(HICON i, IWICBitmap** b) override { return inner_->CreateBitmapFromHICON(i, b); }
    HRESULT STDMETHODCALLTYPE CreateComponentEnumerator(DWORD t, DWORD o, IEnumUnknown** e) override { return inner_->CreateComponentEnumerator(t, o, e); }
    HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromDecoder(IWICBitmapDecoder* d, IWICFastMetadataEncoder** e) override { return inner_->CreateFastMetadataEncoderFromDecoder(d, e); }
    HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromFrameDecode(IWICBitmapFrameDecode* f, IWICFastMetadataEncoder** e) override { return inner_->CreateFastMetadataEncoderFromFrameDecode(f, e); }
    HRESULT STDMETHODCALLTYPE CreateQueryWriter(REFGUID g, const GUID* v, IWICMetadataQueryWriter** w) override { return inner_->CreateQueryWriter(g, v, w); }
    HRESULT STDMETHODCALLTYPE CreateQueryWriterFromReader(IWICMetadataQueryReader* r, const GUID* v, IWICMetadataQueryWriter** w) override { return inner_->CreateQueryWriterFromReader(r, v, w); }
};

// Has the form SetFactoryCreator takes. On success the caller owns one reference to the wrapper,
// which owns the real factory; on failure the error is passed on and the out parameter is left
// untouched. COM must already be initialised on the calling thread.
HRESULT CreateRecordingFactory(IWICImagingFactory** factory) {
    IWICImagingFactory* real = nullptr;
    const HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, reinterpret_cast<void**>(&real));
    if (FAILED(hr)) return hr;
    *factory = new RecordingFactory(real);
    return S_OK;
}

// Puts the recording factory in place for the length of one test and resets the three file-wide
// variables, so that no test sees the options, formats or refusal of the one before.
class EncoderSeam : public SaveTest {
protected:
    void SetUp() override {
        SetFactoryCreator(CreateRecordingFactory);
        written.clear();
        asked.clear();
        refusal = Refusal::None;
    }
    void TearDown() override {
        // The recording creator is taken out before the base class cleans up, and the refusal is
        // reset even when an assertion ended the test early.
        SetFactoryCreator(nullptr);
        refusal = Refusal::None;
        SaveTest::TearDown();
    }
};

// The built-in writers sit at their export numbers; the metafile and SVG numbers and every
// later position are encoders like an installed codec's.
TEST(RasterWriterAt, BuiltInWritersAtTheirExportNumbers) {
    // Besides the gaps at 2 and 5 and the positions after 7, the table checks 0, which lies before
    // the first number and must not be taken for a built-in writer.
    const struct {
        std::uint32_t position;
        RasterWriter writer;
    } cases[] = {{1, RasterWriter::Bmp},        {2, RasterWriter::Installed}, {3, RasterWriter::Png},
                 {4, RasterWriter::Jpeg},       {5, RasterWriter::Installed}, {6, RasterWriter::Tiff},
                 {7, RasterWriter::Gif},        {8, RasterWriter::Installed}, {9, RasterWriter::Installed},
                 {12, RasterWriter::Installed}, {0, RasterWriter::Installed}};
    for (const auto& c : cases) EXPECT_EQ(RasterWriterAt(c.position), c.writer) << c.position;
}

TEST_F(EncoderSeam, TheEncoderGetsTheOptionTheTableChooses) {
    // The source is a BMP and no case asks for BMP, so none can be met by handing out the loaded
    // file; each one has to go through an encoder.
    HWND control = Holding(SaveCorpus(L"picture.bmp"));
    struct Case {
        int format;
        WORD quality;
        std::vector<Written> expected;
    } cases[] = {
        {IC_FORMAT_JPEG, 75, {{L"ImageQuality", VT_R4, 0.75}}},
        {IC_FORMAT_JPEG, 1, {{L"ImageQuality", VT_R4, 0.01f}}},
        {IC_FORMAT_JPEG, 0, {{L"ImageQuality", VT_R4, 1.0}}}, // 0 in the request means 100
        {IC_FORMAT_TIFF, 40, {{L"CompressionQuality", VT_R4, 1.0}}},
        {IC_FORMAT_PNG, 50, {}},
        {IC_FORMAT_GIF, 50, {}},
    };
    // One control serves all cases, so the record is emptied before each save. A JPEG quality is
    // divided by 100, as 75 gives 0.75; TIFF gets 1.0 although 40 was requested.
    for (const Case& c : cases) {
        written.clear();
        ICSaveRequest request = SaveRequest(c.format, IC_SAVE_EMBED);
        request.quality = c.quality;
        ASSERT_FALSE(PrepareAndCopy(control, request).empty());
        // Compares the whole list, so an additional option fails as well, and an empty expectation
        // for PNG and GIF means that nothing at all was written.
        EXPECT_EQ(written, c.expected) << c.format << " at " << c.quality;
    }
}

// Installed codecs, past the built-in positions, by their lossless support. Wine's PNG encoder
// stands in for one; it knows neither property, so the write is seen and then refused.
TEST_F(EncoderSeam, InstalledCodecsGetLosslessOrQuality) {
    DibSection dib = CreateDib(4, 4, 24, true);
    ASSERT_TRUE(dib);
    CodecInfo codec;
    ASSERT_TRUE(EncoderDescriptor(IC_FORMAT_PNG, false, codec));
    // RasterWriterAt gives Installed for 9, so the descriptor still names the PNG encoder but is
    // treated as an installed codec.
    codec.position = 9;
    struct Case {
        bool lossless;
        std::uint32_t quality;
        // Lossless is chosen only when the codec supports it and the quality is 100. At 60 the
        // same codec gets ImageQuality 0.6, and without the support even 100 goes out as
        // ImageQuality 1.0.
        Written expected;
    } cases[] = {{true, 100, {L"Lossless", VT_BOOL, 1.0}}, {false, 100, {L"ImageQuality", VT_R4, 1.0}},
                 {true, 60, {L"ImageQuality", VT_R4, 0.6f}}};
    for (const Case& c : cases) {
        written.clear();
        codec.lossless = c.lossless;
        ByteBlock out;
        EncodeSettings settings;
        settings.quality = c.quality;
        try {
            // Both outcomes are accepted, since an encoder may or may not know the property. If it
            // throws, the code must be the one for options and the output must be empty.
            EncodeRaster(codec, out, dib.handle(), 96, settings, -1);
        } catch (const ::wk::exception& failure) {
            EXPECT_EQ(failure.code, 0x0303110Du) << "options not written";
            EXPECT_TRUE(out.empty());
        }
        // Guards the call to front(), which is undefined on an empty vector. Only the first write
        // is compared.
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front(), c.expected);
    }
}

TEST_F(EncoderSeam, TheEncoderIsAskedForThePicturesOwnPixelFormat) {
    HWND control = Holding(SaveCorpus(L"picture.gif"));
    // Drops whatever loading the picture may have added, so that the list holds the formats of the
    // save alone.
    asked.clear();
    ASSERT_FALSE(PrepareAndCopy(control, SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED)).empty());
    // Equality with a list of one also shows that the format was requested once, with no second
    // attempt.
    EXPECT_EQ(asked, std::vector<GUID>{GUID_WICPixelFormat8bppIndexed});
    EXPECT_EQ(LastEncoderMend(), EncoderMend::Palette) << "indexed pixels with the picture's own colours";

    HWND alpha = Holding(SaveCorpus(L"alpha.png")); // 32bppBGRA
    asked.clear();
    ASSERT_FALSE(PrepareAndCopy(alpha, SaveRequest(IC_FORMAT_BMP, IC_SAVE_EMBED)).empty());
    EXPECT_EQ(asked, std::vector<GUID>{GUID_WICPixelFormat24bppBGR});
    EXPECT_EQ(LastEncoderMend(), EncoderMend::None);
}

TEST_F(EncoderSeam, AnEncoderThatRefusesIndexedPixelsGetsTwentyFourBits) {
    HWND control = Holding(SaveCorpus(L"picture.gif"));
    // Taken from the GIF before the save, as the reference for the PNG that is read back below.
    const Pixels decoded = DecodedPixels(control);
    refusal = Refusal::Indexed;
    const auto png = PrepareAndCopy(control, SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED));
    ASSERT_FALSE(png.empty());
    // The indexed attempt is refused in WriteSource and the picture goes out again as 24-bit BGR,
    // which the frame lets through. PNG is lossless, so every pixel must come back equal.
    EXPECT_EQ(LastEncoderMend(), EncoderMend::Bgr24);
    refusal = Refusal::None;
    EXPECT_EQ(DecodedPixels(HoldingBytes(png)), decoded) << "nothing lost on the way";
}

TEST_F(EncoderSeam, AnEncoderThatRefusesEverythingFailsWithTheFirstRefusal) {
    HWND control = Holding(SaveCorpus(L"picture.gif"));
    // Set after loading. The 24-bit attempt is refused too, so there is nothing left to fall back
    // on.
    refusal = Refusal::All;
    SaveOutcome outcome;
    EXPECT_TRUE(PrepareAndCopy(control, SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED), false, &outcome).empty());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, 0x03110Fu) << "pixels not written";
    // A failed save must leave no partial data behind in the control's transfer state.
    EXPECT_TRUE(ObjectOf(control).transfer.encoded.empty());
}

} // namespace
} // namespace wk::qzic::test
