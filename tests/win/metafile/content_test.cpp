// The metafile operations on a control's picture record.
#include <gtest/gtest.h>

#include "base/exception.h"
#include "tests/win/support/code_of.h"
#include "control/image_control.h"
#include "image/content_metafile.h"
#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_playback.h"
#include "formats/metafile/wmf_header.h"
#include "win/raster/dib.h"
#include "image/load_pipeline.h"
#include "tests/native/metafile/wmf_fixture.h"
#include "tests/win/metafile/recordings.h"
#include "tests/win/support/bmp_file.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

using test::Bytes;
using test::Canvas;
using test::Red;
using test::White;

constexpr std::uint32_t WmfAnalysed = image_state::WmfAnalysed;

using test::CodeOf;

// The left half of the picture is red: for 10 x 10 the rectangle spans 0 to 5. The temporary
// metafile lives until the full expression ends, so its bits are copied out before the handle is
// released.
Bytes RedWmfBits(int w, int h) { return test::WmfBytes(test::RecordRedRectWmf(w, h, {0, 0, w / 2, h}).get()); }

// The single-bitmap WMF of the analysis tests: box 0, 0, 1500, 1500 at 1440 per inch.
Bytes SingleBitmapPlaceable(bool lineAfter) {
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(1500, 1500);
    // The 100 x 100 bitmap is stretched over the whole 1500 x 1500 window, so it makes up the
    // entire picture.
    test::DibStretchBlt(w, test::Dib(100, 100, 24), 0, 0, 1500, 1500, 100, 100);
    // One more drawing record after the bitmap is enough to make the picture something other than
    // a single bitmap.
    if (lineAfter) w.LineTo(10, 10);
    return test::Concat(test::PlaceableHeader(0, 0, 1500, 1500, 1440), w.Finish());
}

// Gives each test a fresh control without a window, so flags and handles from one test cannot
// reach the next.
class MetafileContent : public ::testing::Test {
protected:
    ImageControl control{nullptr};
    // Refers into control and therefore has to be declared after it: members are initialised in
    // the order of their declaration.
    ImageContent& image = control.image;
};

// Walks one image through an EMF, a WMF and then a failed EMF. Each successful setter removes the
// other kind and updates the key, 7 for EMF and 3 for WMF.
TEST_F(MetafileContent, SettersReplaceTheOtherKind) {
    const Bytes wmf = RedWmfBits(10, 10);
    const Bytes emf = test::EmfBytes(test::RecordRedRectEmf({0, 0, 100, 100}, {0, 0, 5, 5}).get());
    EXPECT_FALSE(SetWmfFromBits(control.image, {}));
    EXPECT_TRUE(SetEmfFromBits(control.image, emf));
    EXPECT_EQ(Fields(image).vector.vectorKey, FormatKey::BuiltIn(7));
    EXPECT_TRUE(SetWmfFromBits(control.image, wmf));
    EXPECT_FALSE(Fields(image).vector.emf);
    EXPECT_TRUE(Fields(image).vector.wmf);
    EXPECT_EQ(Fields(image).vector.vectorKey, FormatKey::BuiltIn(3));
    // A failed setter does not keep the former picture: the WMF set above is gone afterwards and
    // the key is none.
    EXPECT_FALSE(SetEmfFromBits(control.image, wmf)) << "WMF bits are no EMF";
    EXPECT_FALSE(Fields(image).vector.wmf);
    EXPECT_TRUE(Fields(image).vector.vectorKey.IsNone());
}

TEST_F(MetafileContent, LoadWmfBytesWithWrongOrZeroChecksum) {
    Bytes wrong = test::Concat(test::PlaceableHeader(0, 0, 100, 100, 96), RedWmfBits(100, 100));
    // Byte 20 starts the checksum, the last word of the 22-byte placeable header. Flipping one bit
    // there makes it disagree with the words before it.
    wrong[20] ^= 1;
    LoadWmfBytes(control.image, wrong);
    EXPECT_FALSE(Fields(image).vector.wmf) << "not loaded at all";

    // With a checksum of zero the load goes ahead and writes the computed value into the caller's
    // bytes, which is why they are not const here.
    Bytes zero = test::Concat(test::PlaceableHeader(0, 0, 100, 100, 96, false), RedWmfBits(100, 100));
    LoadWmfBytes(control.image, zero);
    EXPECT_TRUE(Fields(image).vector.wmf);
    EXPECT_EQ(test::Get16(zero, 20), PlaceableChecksum(zero)) << "the bytes now hold the checksum";
    EXPECT_EQ(Fields(image).vector.bounds, (MetafileRect{0, 0, 100, 100}));
    EXPECT_EQ(Fields(image).vector.unitsPerInch, 96);
    // The extents are in 0.01 mm: 100 units at 96 per inch are 100 * 2540 / 96 = 2645.8, rounded
    // to 2646.
    EXPECT_EQ(Fields(image).picture, (MetafilePicture{8, 2646, 2646}));
    EXPECT_TRUE(Fields(control.image).flags & WmfAnalysed);
}

TEST_F(MetafileContent, LoadWmfBytesEmptyBoxAndPlainDefaults) {
    // A box without any area is replaced by one inch each way, here 300 x 300 units at 300 per
    // inch, both in the image and in the header bytes themselves.
    Bytes box = test::Concat(test::PlaceableHeader(0, 0, 0, 0, 300), RedWmfBits(2540, 2540));
    LoadWmfBytes(control.image, box);
    EXPECT_EQ(Fields(image).vector.bounds, (MetafileRect{0, 0, 300, 300}));
    EXPECT_EQ(ReadPlaceableHeader(box).box, (MetafileRect{0, 0, 300, 300}));

    ImageControl plain(nullptr);
    // Recorded without window origin or extent and without a placeable header, so nothing in the
    // bits gives a size and the defaults apply: 600 x 600 at 300 per inch, two inches each way.
    const HDC dc = ::CreateMetaFileW(nullptr);
    test::FillSolid(dc, {0, 0, 10, 10}, Red);
    Bytes bits = test::WmfBytes(UniqueMetafile(::CloseMetaFile(dc)).get());
    // Recognisable values set beforehand, so that any write to the picture during the load would
    // show in the last check.
    Fields(plain.image).picture = {1, 7, 7};
    LoadWmfBytes(plain.image, bits);
    EXPECT_TRUE(Fields(plain.image).vector.wmf);
    EXPECT_EQ(Fields(plain.image).vector.bounds, (MetafileRect{0, 0, 600, 600}));
    EXPECT_EQ(Fields(plain.image).vector.unitsPerInch, 300);
    EXPECT_EQ(Fields(plain.image).vector.vectorKey, FormatKey::BuiltIn(3));
    EXPECT_EQ(Fields(plain.image).picture, (MetafilePicture{1, 7, 7})) << "a plain WMF leaves the picture alone";
}

TEST_F(MetafileContent, LoadWmfBytesRepairsAndRaises) {
    Bytes cut = RedWmfBits(10, 10);
    // Cuts off the closing record, which is three words or 6 bytes long. The load has to repair
    // the bits before GDI can take them.
    cut.resize(cut.size() - 6);
    LoadWmfBytes(control.image, cut);
    EXPECT_TRUE(Fields(image).vector.wmf);

    // The header is valid but the 40 zero bytes behind it are no metafile. This raises a different
    // code from the plain WMF below, so the two paths can be told apart.
    Bytes unusable = test::Concat(test::PlaceableHeader(0, 0, 10, 10, 96), Bytes(40, 0));
    EXPECT_EQ(CodeOf([&] { LoadWmfBytes(control.image, unusable); }), 0x03030402u);
    Bytes plain(19, 0); // a header and one stray byte: GDI refuses it and there is no record to keep
    // Fills in just enough of the 18-byte header to be recognised as a WMF: type 1, header size 9
    // words, version 0x0300 and a total size of 9 words, which is the header alone.
    test::Set16(plain, 0, 1);
    test::Set16(plain, 2, 9);
    test::Set16(plain, 4, 0x0300);
    test::Set32(plain, 6, 9);
    EXPECT_EQ(CodeOf([&] { LoadWmfBytes(control.image, plain); }), 0x03030403u);
    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CodeOf([&] { LoadWmfBytes(control.image, png); }), 0u) << "other bytes do nothing";
}

TEST_F(MetafileContent, SingleBitmapSnapAndLaterLineTo) {
    Bytes single = SingleBitmapPlaceable(false);
    LoadWmfBytes(control.image, single);
    EXPECT_EQ(Fields(image).analysis.kind, SingleBitmapWmf);
    // The box of 1500 units at 1440 per inch is 1.04 inches, which is 100 pixels at 96 per inch.
    // That matches the bitmap's own size, so box and resolution are replaced by 100 x 100 at 96.
    EXPECT_EQ(Fields(image).vector.unitsPerInch, 96);
    EXPECT_EQ(Fields(image).vector.bounds, (MetafileRect{0, 0, 100, 100}));
    Canvas canvas(100, 100, White);
    EXPECT_TRUE(DrawSingleBitmap(control.image, canvas.dc(), RECT{0, 0, 100, 100}));
    EXPECT_EQ(canvas.At(50, 50), RGB(0, 0, 0)) << "the zeroed DIB is black";

    ImageControl other(nullptr);
    Bytes withLine = SingleBitmapPlaceable(true);
    LoadWmfBytes(other.image, withLine);
    // With the extra line the analysis still runs and sets its flag, but it finds no single
    // bitmap, keeps 1440 per inch, and DrawSingleBitmap declines to draw.
    EXPECT_EQ(Fields(other.image).analysis.kind, 0u);
    EXPECT_EQ(Fields(other.image).vector.unitsPerInch, 1440);
    EXPECT_TRUE(Fields(other.image).flags & WmfAnalysed);
    EXPECT_FALSE(DrawSingleBitmap(other.image, canvas.dc(), RECT{0, 0, 100, 100}));
}

TEST_F(MetafileContent, ReRecordingReplacesTheHandleAndDropsTheSourceBytes) {
    test::WmfWriter w;
    // The bitmap comes before the window records here, the reverse of SingleBitmapPlaceable;
    // analysing this order leads to a new recording.
    test::DibStretchBlt(w, test::Dib(10, 10, 24), 0, 0, 10, 10, 10, 10);
    w.WindowOrg(0, 0);
    w.WindowExt(10, 10);
    ASSERT_TRUE(SetWmfFromBits(control.image, w.Finish()));
    const HMETAFILE before = Fields(image).vector.wmf.get();
    // Three arbitrary bytes play the part of the loaded file. Once the metafile is recorded anew
    // they no longer describe it, so they must be dropped.
    StoreSourceBytes(control.image, "WMF", 3, 3);
    // Bounds and resolution are set by hand because this test calls AnalyseWmf directly instead of
    // going through LoadWmfBytes.
    Fields(image).vector.bounds = {0, 0, 10, 10};
    Fields(image).vector.unitsPerInch = 96;
    AnalyseWmf(control.image);
    EXPECT_NE(Fields(image).vector.wmf.get(), before);
    EXPECT_TRUE(Fields(image).vector.wmf);
    EXPECT_TRUE(Fields(image).vector.source.empty());
    EXPECT_EQ(Fields(image).vector.vectorKey, FormatKey::BuiltIn(3));
    EXPECT_TRUE(Fields(control.image).flags & WmfAnalysed);
}

TEST_F(MetafileContent, LoadEmfBytesKeepsTheFileAndFlagsEmfPlus) {
    test::EmfSpec spec;
    spec.devicePixels[0] = 1200;
    spec.deviceMillimetres[0] = 254;
    spec.emfPlus = true;
    const Bytes dual = test::Emf(spec);
    ASSERT_TRUE(LoadEmfBytes(control.image, dual));
    EXPECT_TRUE(Fields(control.image).flags & image_state::HasEmfPlus);
    EXPECT_EQ(Fields(image).vector.unitsPerInch, 96);
    EXPECT_EQ(Fields(image).vector.sourceKey, FormatKey::BuiltIn(7));
    EXPECT_EQ(Bytes(Fields(image).vector.source.data(), Fields(image).vector.source.data() + Fields(image).vector.source.size()), dual);

    Bytes broken = dual;
    // Offset 40 holds the first byte of the EMF signature, so the header is no longer recognised.
    // The failed load must also clear what the first one left: handle, source bytes, bounds,
    // resolution and the EMF+ flag.
    broken[40] = 0;
    EXPECT_FALSE(LoadEmfBytes(control.image, broken));
    EXPECT_FALSE(Fields(control.image).flags & image_state::HasEmfPlus);
    EXPECT_FALSE(Fields(image).vector.emf);
    EXPECT_TRUE(Fields(image).vector.source.empty());
    EXPECT_EQ(Fields(image).vector.bounds, MetafileRect{});
    EXPECT_EQ(Fields(image).vector.unitsPerInch, 0);
}

TEST_F(MetafileContent, EmfSizeFromHandle) {
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 2540, 5080}, {0, 0, 5, 5});
    ASSERT_TRUE(EmfSizeFromHandle(control.image, emf.get()));
    EXPECT_EQ(Fields(image).picture, (MetafilePicture{8, 2540, 5080}));
    // The frame is one inch by two, so the bounds must be twice as high as wide. Only the ratio is
    // checked, not the absolute size in bounds units.
    EXPECT_EQ(Fields(image).vector.bounds.bottom - Fields(image).vector.bounds.top,
              2 * (Fields(image).vector.bounds.right - Fields(image).vector.bounds.left));
    EXPECT_FALSE(EmfSizeFromHandle(control.image, nullptr));
}

TEST_F(MetafileContent, RealisePendingWmfUsesAndReleasesARepairedCopy) {
    Bytes cut = RedWmfBits(10, 10);
    cut.resize(cut.size() - 6);
    // Pending data is only a pointer and a length, so the local vector has to outlive the call
    // that realises it.
    Fields(image).pending = {cut.data(), cut.size()};
    Fields(control.image).flags |= image_state::FromMetafilePict;
    Fields(image).picture = {8, 2540, 1270};
    ASSERT_TRUE(RealisePendingWmf(control.image, PictureWindowOf(control)));
    EXPECT_TRUE(Fields(image).vector.wmf);
    // The picture's 2540 x 1270 becomes the bounds directly. One unit is 0.01 mm, hence 2540 units
    // per inch.
    EXPECT_EQ(Fields(image).vector.bounds, (MetafileRect{0, 0, 2540, 1270})) << "from the metafile picture";
    EXPECT_EQ(Fields(image).vector.unitsPerInch, 2540);
    EXPECT_FALSE(Fields(image).repairedCopy);
    EXPECT_FALSE(Fields(control.image).flags & image_state::HoldsRepairedCopy);
    EXPECT_EQ(Fields(image).pending.data, nullptr);
    // Succeeds although the pending data has been cleared, since the image already holds its WMF.
    EXPECT_TRUE(RealisePendingWmf(control.image, PictureWindowOf(control))) << "already a WMF";
}

TEST_F(MetafileContent, RealisePendingWmfWithoutDataOrUsableBits) {
    EXPECT_FALSE(RealisePendingWmf(control.image, PictureWindowOf(control)));
    Bytes junk(40, 0);
    Fields(image).pending = {junk.data(), junk.size()};
    EXPECT_FALSE(RealisePendingWmf(control.image, PictureWindowOf(control)));
    // After a failure the pointer is left as it was; only a successful call clears it.
    EXPECT_EQ(Fields(image).pending.data, junk.data()) << "the pending data stays";
}

TEST_F(MetafileContent, RealisePendingEmf) {
    const Bytes emf = test::EmfBytes(test::RecordRedRectEmf({0, 0, 2540, 2540}, {0, 0, 5, 5}).get());
    Fields(image).pending = {emf.data(), emf.size()};
    ASSERT_TRUE(RealisePendingEmf(control.image));
    EXPECT_TRUE(Fields(image).vector.emf);
    EXPECT_EQ(Fields(image).vector.sourceKey, FormatKey::BuiltIn(7));
    EXPECT_EQ(Fields(image).pending.data, nullptr);

    // A second control is needed because the first one already holds an EMF.
    ImageControl failing(nullptr);
    Bytes junk(120, 0);
    Fields(failing.image).pending = {junk.data(), junk.size()};
    EXPECT_FALSE(RealisePendingEmf(failing.image));
    EXPECT_EQ(Fields(failing.image).pending.data, junk.data());
    EXPECT_TRUE(Fields(failing.image).vector.vectorKey.IsNone());
}

// The recording for the clipboard or a save is a new handle; the picture stays a raster picture
// with its own flags and metafile picture.
TEST_F(MetafileContent, RecordRasterAsMetafileLeavesThePictureAlone) {
    const std::vector<std::uint8_t> red = test::BmpFile(20, 10, 96, [](int, int) { return Red; });
    for (std::uint32_t kind : {MetafileKindWmf, MetafileKindEmf}) {
        ImageControl c(nullptr);
        DecodeFromMemory(c.image, PictureWindow{}, red);
        Fields(c.image).raster.resolution = 96;
        // Flags that describe a pasted or loaded metafile. They are set before recording so that a
        // change to any of them would be noticed.
        const std::uint32_t flags = image_state::FromMetafilePict | image_state::PastedEmf | image_state::HasEmfPlus;
        Fields(c.image).flags |= flags;
        const MetafilePicture before = c.image.picture();
        const RecordedMetafile recorded = RecordRasterAsMetafile(c.image, kind);
        EXPECT_FALSE(Fields(c.image).raster.decoded) << "built for the recording, deleted again";
        // The size in 0.01 mm at 96 per inch: 20 * 2540 / 96 = 529.2 gives 529, and 10 * 2540 / 96
        // = 264.6 gives 265.
        EXPECT_EQ(recorded.picture, (MetafilePicture{8, 529, 265}));
        EXPECT_FALSE(c.image.HasVectorData()) << "the picture gains no vector part";
        EXPECT_EQ(c.image.picture(), before);
        EXPECT_EQ(c.image.flags() & flags, flags);
        Canvas canvas(20, 10, White);
        if (kind == MetafileKindWmf) {
            ASSERT_TRUE(recorded.wmf);
            EXPECT_FALSE(recorded.emf);
            DrawWmf(recorded.wmf.get(), canvas.dc(), MetafileRect{0, 0, 20, 10}, {20, 10});
        } else {
            ASSERT_TRUE(recorded.emf);
            EXPECT_FALSE(recorded.wmf);
            DrawEmf(recorded.emf.get(), canvas.dc(), MetafileRect{0, 0, 20, 10}, {20, 10}, false);
        }
        // Every pixel of the 20 x 10 canvas must be exactly red, so a recording that is a row or
        // column short fails.
        EXPECT_EQ(canvas.Count(Red), 200) << kind;
    }
}

} // namespace
} // namespace wk::qzic
