// The metadata rules against a query reader that answers what a test gives it: Wine 8 exposes
// neither PNG's bKGD chunk nor JPEG's APP0 and APP13 segments, Windows does.
#include <gtest/gtest.h>

#include "image/wic_metadata_rules.h"
#include "image/format_key.h"

#include <propvarutil.h>

#include <map>
#include <string>

namespace wk::qzic::test {
namespace {

// Answers metadata queries from a map of names to values that the test fills. Items are held as
// full copies and handed out as further copies, so a test may change or drop its own value after
// Set. Reference counts are constant because the objects are local variables of the tests, and a
// name that was not set is reported as not found.
class FakeReader : public IWICMetadataQueryReader {
public:
    ~FakeReader() {
        for (auto& [name, value] : items_) ::PropVariantClear(&value);
    }
    // Takes a copy of `value`.
    void Set(const std::wstring& name, const PROPVARIANT& value) {
        // A plain assignment would share the element pointer of a vector, which here points into
        // an array on the test's stack.
        PROPVARIANT copy;
        ::PropVariantInit(&copy);
        ::PropVariantCopy(&copy, &value);
        items_[name] = copy;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IWICMetadataQueryReader) {
            *out = this;
            // No reference is added, which is fine only because AddRef and Release do not count
            // here.
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLocation(UINT, WCHAR*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEnumerator(IEnumString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMetadataByName(LPCWSTR name, PROPVARIANT* value) override {
        const auto item = items_.find(name);
        // The code a real query reader gives for a missing item, so the rules see the usual
        // failure.
        if (item == items_.end()) return WINCODEC_ERR_PROPERTYNOTFOUND;
        return ::PropVariantCopy(value, &item->second);
    }

private:
    std::map<std::wstring, PROPVARIANT> items_;
};

// Any type other than VT_UI1 is written through the 16-bit member. For VT_I4 this still reads as
// the value, since the rest of the union is zero and Windows is little-endian.
PROPVARIANT Scalar(VARTYPE type, unsigned value) {
    PROPVARIANT v;
    ::PropVariantInit(&v);
    v.vt = type;
    if (type == VT_UI1) v.bVal = static_cast<UCHAR>(value);
    else v.uiVal = static_cast<USHORT>(value);
    return v;
}

class PngBackground : public ::testing::Test {
protected:
    void SetUp() override {
        // The array starts zeroed, so entries 1 and 3 are 0 until set.
        raster.palette = std::make_shared<std::uint32_t[]>(4);
        raster.palette[0] = 0xFF102030;
        raster.palette[2] = 0x80405060;
        raster.paletteAllocated = 4;
        // One less than allocated, so index 3 lies inside the memory but past the filled entries;
        // the test of ignored indexes relies on this gap.
        raster.paletteCount = 3;
    }
    void ExpectBackground(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        EXPECT_EQ(raster.background.red, red);
        EXPECT_EQ(raster.background.green, green);
        EXPECT_EQ(raster.background.blue, blue);
    }
    RasterPart raster;
    FakeReader reader;
};

TEST_F(PngBackground, PaletteIndexOfEitherWidthPicksAFilledEntry) {
    for (VARTYPE type : {VT_UI1, VT_UI2}) {
        // Back to white before each type, or the second pass could succeed on the result of the
        // first.
        raster.background = {};
        reader.Set(L"/bKGD/BackgroundColor", Scalar(type, 2));
        ApplyPngBackground(&reader, false, raster);
        // Entry 2 is 0x80405060; its alpha byte 0x80 plays no part in the background.
        ExpectBackground(0x40, 0x50, 0x60);
    }
}

TEST_F(PngBackground, IndexPastTheFilledCountOrWithoutPaletteIsIgnored) {
    // Index 3 is below the 4 allocated entries but not below the 3 filled ones, so the filled
    // count must be the limit.
    reader.Set(L"/bKGD/BackgroundColor", Scalar(VT_UI1, 3));
    ApplyPngBackground(&reader, false, raster);
    ExpectBackground(255, 255, 255);
    RasterPart noPalette;
    // Index 0 would be valid in a palette with entries, so here only the missing palette can make
    // the rule ignore it.
    reader.Set(L"/bKGD/BackgroundColor", Scalar(VT_UI2, 0));
    ApplyPngBackground(&reader, false, noPalette);
    EXPECT_EQ(noPalette.background.red, 255u);
}

TEST_F(PngBackground, ThreeSamplesAreTheColour) {
    // The fourth value lies past the three elements declared below and must not show up in the
    // colour.
    USHORT samples[] = {10, 200, 30, 99};
    PROPVARIANT v;
    ::PropVariantInit(&v);
    v.vt = VT_VECTOR | VT_UI2;
    v.caui.cElems = 3;
    v.caui.pElems = samples;
    reader.Set(L"/bKGD/BackgroundColor", v);
    ApplyPngBackground(&reader, false, raster);
    ExpectBackground(10, 200, 30);

    // Samples of a 16-bit picture are reduced to 8 bits.
    samples[0] = 0xFFFF, samples[1] = 0x8080, samples[2] = 0x0101;
    // The reader keeps its own copy of the elements, so the changed samples have to be set again.
    reader.Set(L"/bKGD/BackgroundColor", v);
    // The flag says that the samples have 16 bits: 0xFFFF becomes 255, 0x8080 becomes 128 and
    // 0x0101 becomes 1.
    ApplyPngBackground(&reader, true, raster);
    ExpectBackground(255, 128, 1);

    v.caui.cElems = 2; // a grey level and no more is not a colour
    raster.background = {};
    reader.Set(L"/bKGD/BackgroundColor", v);
    ApplyPngBackground(&reader, false, raster);
    ExpectBackground(255, 255, 255);
}

TEST_F(PngBackground, OtherTypesAndMissingItemsLeaveTheBackground) {
    // Three cases run on one raster without a reset: no item, no reader, and an item of a type
    // that is neither an index nor samples. The single check at the end fails if one of them
    // writes a colour.
    ApplyPngBackground(&reader, false, raster);
    ApplyPngBackground(nullptr, false, raster);
    reader.Set(L"/bKGD/BackgroundColor", Scalar(VT_I4, 1));
    ApplyPngBackground(&reader, false, raster);
    ExpectBackground(255, 255, 255);
}

TEST(CompositingBackground, ChannelsAreHeldTo255) {
    // Values too large are held at 255 and not cut to their low byte, which would turn 300 into
    // 44.
    const Rgb8 c = CompositingBackground({300, 128, 65535});
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 128);
    EXPECT_EQ(c.blue, 255);
}

TEST(InvertedCmyk, OnlyWithoutBothNestedReaders) {
    struct Case {
        bool app0, app13, inverted;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    // One of the two segments is enough to clear the mark, so only the first row expects inverted
    // samples.
    for (const Case& c : cases) {
        FakeReader reader;
        FakeReader nested;
        PROPVARIANT v;
        ::PropVariantInit(&v);
        v.vt = VT_UNKNOWN;
        v.punkVal = &nested;
        if (c.app0) reader.Set(L"/app0", v);
        if (c.app13) reader.Set(L"/app13", v);
        reader.Set(L"/app1", v); // other segments do not count
        EXPECT_EQ(HoldsInvertedCmyk(&reader), c.inverted) << c.app0 << c.app13;
    }
    // A segment that is not a nested reader counts as missing.
    FakeReader reader;
    reader.Set(L"/app0", Scalar(VT_UI2, 1));
    EXPECT_TRUE(HoldsInvertedCmyk(&reader));
    // No reader at all counts like a reader without either segment.
    EXPECT_TRUE(HoldsInvertedCmyk(nullptr));
}

// A JPEG whose Exif segment says orientation 8 (SOI, APP1 "Exif", a little-endian IFD0 with the
// one tag, EOI).
const std::uint8_t ExifJpeg8[] = {
    0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
    1,    0,    0x12, 0x01, 3,    0,    1,   0,   0,   0,   8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9};

TEST(ExifOrientation, TheReaderAnswersFirstAndTheFileWhereItHasNone) {
    const ByteSpan file(ExifJpeg8, sizeof ExifJpeg8);
    FakeReader silent;
    // The file's tag says 8, a value no reader below gives, so each result shows which source
    // answered.
    EXPECT_EQ(ExifOrientation(&silent, FormatJpeg, file), 8) << "no Exif reader: the file's own tag";
    EXPECT_EQ(ExifOrientation(nullptr, FormatJpeg, file), 8);

    FakeReader jpeg;
    // 274 is 0x0112, the Exif orientation tag, which the bytes of the sample file hold as 0x12,
    // 0x01.
    jpeg.Set(L"/app1/ifd/{ushort=274}", Scalar(VT_UI2, 3));
    EXPECT_EQ(ExifOrientation(&jpeg, FormatJpeg, file), 3);
    // The span is empty and the item has the JPEG name, so a TIFF finds nothing and gets 1, the
    // orientation for a picture shown as stored.
    EXPECT_EQ(ExifOrientation(&jpeg, FormatTiff, {}), 1) << "a TIFF's tag is asked by its own name";

    FakeReader tiff;
    tiff.Set(L"/ifd/{ushort=274}", Scalar(VT_UI2, 6));
    EXPECT_EQ(ExifOrientation(&tiff, FormatTiff, {}), 6);
    EXPECT_EQ(ExifOrientation(&tiff, FormatPng, file), 1) << "other formats are shown as stored";

    FakeReader invalid;
    // Valid orientations run from 1 to 8. The result is 1 and not the file's 8, so an invalid
    // answer does not lead on to the file.
    invalid.Set(L"/app1/ifd/{ushort=274}", Scalar(VT_UI2, 9));
    EXPECT_EQ(ExifOrientation(&invalid, FormatJpeg, file), 1) << "the reader's answer stands, valid or not";
    FakeReader wrongType;
    // The value 6 would be valid, but only a 16-bit item is accepted; again the file's 8 is not
    // used.
    wrongType.Set(L"/app1/ifd/{ushort=274}", Scalar(VT_UI1, 6));
    EXPECT_EQ(ExifOrientation(&wrongType, FormatJpeg, file), 1);
}

} // namespace
} // namespace wk::qzic::test
