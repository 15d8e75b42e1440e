// Conversions between WMF and EMF, bitmaps recorded as metafiles, copies, the bits in their
// three containers with their failure codes, placeable bytes and saved files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/exception.h"
#include "tests/win/support/code_of.h"
#include "win/resources/files.h"
#include "win/metafile/gdi_bits.h"
#include "win/metafile/gdi_conversion.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_playback.h"
#include "win/metafile/gdi_wmf_analysis.h"
#include "formats/metafile/wmf_header.h"
#include "tests/native/metafile/wmf_fixture.h"
#include "tests/win/metafile/recordings.h"
#include "win/raster/dib.h"

namespace wk::qzic {
namespace {

using test::Bytes;
using test::Canvas;
using test::Red;
using test::White;

using test::CodeOf;

// EMF record types in order.
std::vector<DWORD> EmfRecordTypes(HENHMETAFILE emf) {
    std::vector<DWORD> types;
    ::EnumEnhMetaFile(
        nullptr, emf,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM out) -> int {
            // The callback is passed as a plain function pointer and cannot capture anything, so
            // the vector's address travels through the LPARAM.
            reinterpret_cast<std::vector<DWORD>*>(out)->push_back(r->iType);
            // A nonzero result continues the enumeration; zero would stop it after the first
            // record.
            return 1;
        },
        &types, nullptr);
    return types;
}

// A top-down 24-bit DIB section, left half red, right half white.
DibSection HalfRedDib(int width, int height) {
    DibSection dib = CreateDib(width, height, 24, true, nullptr);
    // DIB rows are padded to a multiple of four bytes: 10 pixels take 30 bytes and are stored in
    // 32.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.bits + y * stride + x * 3;
            // Red is 255 on both sides, so blue and green alone decide: 0 gives red on the left,
            // 255 gives white on the right.
            p[0] = p[1] = x < width / 2 ? 0 : 255;
            p[2] = 255;
        }
    return dib;
}

TEST(EmfToWmf, ConvertedPictureDrawsTheSame) {
    // The frame is one inch square and the rectangle covers 48 reference pixels of its width,
    // about half on a device with 96 pixels per inch.
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 2540, 2540}, {0, 0, 48, 96});
    const UniqueMetafile wmf = EmfToWmf(emf.get());
    ASSERT_TRUE(wmf);
    Canvas canvas(100, 100, White);
    ENHMETAHEADER header{};
    ::GetEnhMetaFileHeader(emf.get(), sizeof header, &header);
    // GetWinMetaFileBits writes the picture in 0.01 mm of the frame.
    DrawWmf(wmf.get(), canvas.dc(), {0, 0, header.rclFrame.right, header.rclFrame.bottom}, {100, 100});
    // Both samples lie well away from the edge near the middle, so small differences in the
    // reference device's pixel size do not matter.
    EXPECT_EQ(canvas.At(20, 50), Red);
    EXPECT_EQ(canvas.At(80, 50), White);
    EXPECT_FALSE(EmfToWmf(nullptr));
}

TEST(WmfToEmf, PlainPictureGoesThroughSetWinMetaFileBits) {
    const UniqueMetafile wmf = test::RecordRedRectWmf(200, 100, {0, 0, 100, 100});
    // The empty analysis block says that this is no single bitmap, which sends the conversion down
    // the general path.
    const UniqueEnhMetafile emf = WmfToEmf(wmf.get(), {}, {8, 5080, 2540}, nullptr);
    ASSERT_TRUE(emf);
    ENHMETAHEADER header{};
    ::GetEnhMetaFileHeader(emf.get(), sizeof header, &header);
    // The tolerance of 30 is 0.3 mm, room for rounding the frame to the reference device.
    EXPECT_NEAR(header.rclFrame.right - header.rclFrame.left, 5080, 30) << "the picture's extents make the frame";
    Canvas canvas(200, 100, White);
    DrawEmf(emf.get(), canvas.dc(), {0, 0, 200, 100}, {200, 100}, false);
    EXPECT_EQ(canvas.At(50, 50), Red);
    EXPECT_EQ(canvas.At(150, 50), White);
}

TEST(WmfToEmf, SingleBitmapBecomesOneStretchDIBits) {
    // A bitmap recorded into a WMF by GDI is itself a single-bitmap picture.
    const DibSection dib = HalfRedDib(20, 10);
    const UniqueMetafile wmf = RecordBitmapAsWmf(dib.handle(), {20, 10});
    ASSERT_TRUE(wmf);
    const WmfAnalysisOutcome outcome = AnalyseWmf(wmf.get(), {0, 0, 20, 10}, 96);
    // Stops here on any other kind, because the conversion below takes its path from this block.
    ASSERT_EQ(outcome.block.kind, SingleBitmapWmf);

    const UniqueEnhMetafile emf = WmfToEmf(wmf.get(), outcome.block, {8, 529, 265}, nullptr);
    ASSERT_TRUE(emf);
    const auto types = EmfRecordTypes(emf.get());
    // Looks at the records as well as the pixels: exactly one StretchDIBits and none of the listed
    // blit or polygon records. A drawing comparison alone could not tell these apart.
    EXPECT_EQ(std::count(types.begin(), types.end(), DWORD{EMR_STRETCHDIBITS}), 1);
    EXPECT_EQ(std::count_if(types.begin(), types.end(),
                            [](DWORD t) { return t == EMR_BITBLT || t == EMR_STRETCHBLT || t == EMR_POLYGON16; }),
              0);
    Canvas canvas(20, 10, White);
    DrawEmf(emf.get(), canvas.dc(), {0, 0, 20, 10}, {20, 10}, false);
    EXPECT_EQ(canvas.At(5, 5), Red);
    EXPECT_EQ(canvas.At(15, 5), White);
}

TEST(RecordBitmap, WmfAndEmfCarryThePixels) {
    const DibSection dib = HalfRedDib(8, 4);
    const UniqueMetafile wmf = RecordBitmapAsWmf(dib.handle(), {8, 4});
    const UniqueEnhMetafile emf = RecordBitmapAsEmf(dib.handle(), {8, 4});
    ASSERT_TRUE(wmf);
    ASSERT_TRUE(emf);
    // Each recording gets its own canvas, so that a correct WMF cannot hide an EMF that draws
    // nothing.
    Canvas a(8, 4, White), b(8, 4, White);
    DrawWmf(wmf.get(), a.dc(), {0, 0, 8, 4}, {8, 4});
    DrawEmf(emf.get(), b.dc(), {0, 0, 8, 4}, {8, 4}, false);
    for (Canvas* c : {&a, &b}) {
        EXPECT_EQ(c->At(1, 1), Red);
        EXPECT_EQ(c->At(6, 2), White);
    }
}

TEST(CopyMetafiles, CopiesHoldTheSameBits) {
    const UniqueMetafile wmf = test::RecordRedRectWmf(10, 10, {0, 0, 5, 5});
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 100, 100}, {0, 0, 5, 5});
    const UniqueMetafile wmfCopy = CopyWmf(wmf.get());
    const UniqueEnhMetafile emfCopy = CopyEmf(emf.get());
    ASSERT_TRUE(wmfCopy);
    ASSERT_TRUE(emfCopy);
    // Equal bits would also be seen if the same handle came back, so the handles are compared too.
    EXPECT_NE(wmfCopy.get(), wmf.get());
    EXPECT_EQ(test::WmfBytes(wmfCopy.get()), test::WmfBytes(wmf.get()));
    EXPECT_EQ(test::EmfBytes(emfCopy.get()), test::EmfBytes(emf.get()));
    EXPECT_FALSE(CopyWmf(nullptr));
    EXPECT_FALSE(CopyEmf(nullptr));
}

TEST(MetafileBits, ThreeContainersHoldTheSameBytes) {
    const UniqueMetafile wmf = test::RecordRedRectWmf(10, 10, {0, 0, 5, 5});
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 100, 100}, {0, 0, 5, 5});
    const Bytes wmfBits = test::WmfBytes(wmf.get()), emfBits = test::EmfBytes(emf.get());

    EXPECT_EQ(WmfBitsSize(wmf.get()), wmfBits.size());
    EXPECT_EQ(EmfBitsSize(emf.get()), emfBits.size());
    ByteBlock block;
    EXPECT_EQ(WmfBitsInto(wmf.get(), block), wmfBits.size());
    EXPECT_EQ(Bytes(block.data(), block.data() + block.size()), wmfBits);
    // Uses the block that still holds the WMF bits. Its size must afterwards be that of the EMF,
    // with nothing left over from the earlier content.
    EXPECT_EQ(EmfBitsInto(emf.get(), block), emfBits.size());
    EXPECT_EQ(Bytes(block.data(), block.data() + block.size()), emfBits);

    GlobalBuffer global;
    EXPECT_EQ(EmfBitsInto(emf.get(), global), emfBits.size());
    EXPECT_EQ(global.locked(), nullptr) << "left unlocked";
    EXPECT_FALSE(global.flags() & GlobalBuffer::Fixed) << "movable";
    // A movable block is addressed by its handle only while locked, so the test locks it itself
    // before it can read the bytes.
    const auto* p = static_cast<const std::uint8_t*>(::GlobalLock(global.handle()));
    EXPECT_EQ(Bytes(p, p + emfBits.size()), emfBits);
    ::GlobalUnlock(global.handle());

    // The caller's span cannot grow, so it is made exactly as large as the bits.
    Bytes exact(wmfBits.size());
    EXPECT_EQ(WmfBitsInto(wmf.get(), MutableByteSpan(exact)), wmfBits.size());
    EXPECT_EQ(exact, wmfBits);
}

TEST(MetafileBits, FailureCodes) {
    const UniqueMetafile wmf = test::RecordRedRectWmf(10, 10, {0, 0, 5, 5});
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 100, 100}, {0, 0, 5, 5});
    ByteBlock block;
    // Eight bytes are less than the header of either format, so neither set of bits can fit.
    Bytes small(8);
    // Within each format the last digit tells the cause: 0 for a missing handle, 1 for a span that
    // is too small. The digits before it differ between WMF and EMF.
    EXPECT_EQ(CodeOf([&] { WmfBitsInto(nullptr, block); }), 0x03031200u);
    EXPECT_EQ(CodeOf([&] { EmfBitsInto(nullptr, block); }), 0x03030600u);
    EXPECT_EQ(CodeOf([&] { WmfBitsInto(wmf.get(), MutableByteSpan(small)); }), 0x03031201u);
    EXPECT_EQ(CodeOf([&] { EmfBitsInto(emf.get(), MutableByteSpan(small)); }), 0x03030601u);
}

// A file that cannot be opened gives an empty vector, which then fails the comparisons in the
// tests below.
Bytes ReadFile(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring TempPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    // GetTempPathW returns a path that ends in a backslash, so none is added before the folder
    // name. Only the name is built here; no folder or file is created.
    return std::wstring(dir) + L"qzic-metafile\\" + name;
}

TEST(SaveMetafiles, WmfCarriesACorrectPlaceableHeader) {
    const UniqueMetafile wmf = test::RecordRedRectWmf(10, 10, {0, 0, 5, 5});
    const std::wstring path = TempPath(L"saved.wmf");
    // The negative left edge checks that box coordinates are written and read back as signed
    // values. The box measures 1500 x 1000 units.
    SaveWmfFile(wmf.get(), {-10, 5, 1490, 1005}, 1440, path.c_str());
    const Bytes file = ReadFile(path.c_str());
    // The placeable header takes 22 bytes and the metafile bits follow unchanged. The test stops
    // on a wrong size because the last comparison starts at byte 22.
    ASSERT_EQ(file.size(), 22 + test::WmfBytes(wmf.get()).size());
    EXPECT_TRUE(IsPlaceableWmf(file));
    EXPECT_NE(test::Get16(file, 20), 0);
    EXPECT_EQ(ReadPlaceableHeader(file).box, (MetafileRect{-10, 5, 1490, 1005}));
    EXPECT_EQ(ReadPlaceableHeader(file).unitsPerInch, 1440);
    EXPECT_EQ(Bytes(file.begin() + 22, file.end()), test::WmfBytes(wmf.get()));
    ::DeleteFileW(path.c_str());
}

// Saves, reloads and saves again. The first file must equal the handle's bits and the second file
// the first, so neither the writing nor EmfFromBits may alter a byte.
TEST(SaveMetafiles, EmfSavedAndReloadedIsByteIdentical) {
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 2540, 2540}, {0, 0, 48, 96});
    const std::wstring first = TempPath(L"first.emf"), second = TempPath(L"second.emf");
    SaveEmfFile(emf.get(), first.c_str());
    const Bytes saved = ReadFile(first.c_str());
    EXPECT_EQ(saved, test::EmfBytes(emf.get()));
    const UniqueEnhMetafile reloaded = EmfFromBits(saved);
    ASSERT_TRUE(reloaded);
    SaveEmfFile(reloaded.get(), second.c_str());
    EXPECT_EQ(ReadFile(second.c_str()), saved);
    ::DeleteFileW(first.c_str());
    ::DeleteFileW(second.c_str());
}

TEST(SaveMetafiles, FailedWriteRaisesTheFileCode) {
    const UniqueEnhMetafile emf = test::RecordRedRectEmf({0, 0, 100, 100}, {0, 0, 5, 5});
    EXPECT_EQ(CodeOf([&] { SaveEmfFile(emf.get(), L""); }), 0x03030802u) << "an empty name";
    // Only the top byte of the code is compared, because the lower part may vary with the cause of
    // the failed file access. An empty name, by contrast, raises a fixed metafile code.
    EXPECT_EQ(CodeOf([&] { SaveEmfFile(emf.get(), L"Q:\\no-such-drive\\x.emf"); }) >> 24, 0x04u);
}

} // namespace
} // namespace wk::qzic
