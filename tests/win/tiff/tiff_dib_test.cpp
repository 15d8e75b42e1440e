// The TIFF decoder's Win32 entry points under Wine: the DIB section they make, what they do to
// the fields and outputs they are given, and hardware faults on the caller's bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "base/error_codes.h"
#include "win/faults/fault_translator.h"
#include "win/raster/dib.h"
#include "win/tiff/tiff_dib.h"
#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::test {
namespace {

using tiff::test::TiffBuilder;

constexpr std::uint32_t kNotTiff = 5301, kMalformed = 5309;

// The view refers to the four members above it, so a decode through it changes them directly, and
// it has to be declared after them. The starting values -1 and 7 match neither a failed decode,
// which leaves 0, nor a good one, so a field left untouched shows up in the tests.
struct Fields {
    UniqueBitmap bitmap;
    std::int32_t width = -1, height = -1;
    std::uint32_t resolution = 7;
    TiffBitmapFields view{bitmap, width, height, resolution};
};

// 13 x 3 RGB, red = 10 * x, green = 50 * y, blue = 200; 72 DPI.
std::vector<std::uint8_t> Rgb13x3() {
    std::vector<std::uint8_t> pixels;
    // The largest values are 10 * 12 = 120 and 50 * 2 = 100, so each sample fits its byte without
    // wrapping.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) pixels.insert(pixels.end(), {std::uint8_t(10 * x), std::uint8_t(50 * y), 200});
    TiffBuilder b;
    // In TIFF, tag 258 is BitsPerSample and needs one value per sample, hence three 8s to match
    // the 3 in SamplesPerPixel (277). Tag 282 is XResolution, stored as the fraction 72/1.
    b.Image(13, 3, 8, 1, 2).Tag(258, tiff::test::kShort, {8, 8, 8}).Short(277, 3).Rational(282, 72, 1).Strip(pixels);
    return b.Build();
}

TEST(TiffDib, DecodesIntoATopDown24BitSection) {
    auto file = Rgb13x3();
    Fields f;
    ASSERT_EQ(DecodeTiffImage(&f.view, file.data(), file.size()), 0u);
    ASSERT_TRUE(f.bitmap);
    EXPECT_EQ(f.width, 13);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.resolution, 72u);

    DIBSECTION section{};
    ASSERT_EQ(::GetObjectW(f.bitmap.get(), sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(section.dsBm.bmHeight, 3);
    // DIB rows are padded to a multiple of four bytes: 13 * 3 = 39 becomes 40, which leaves one
    // padding byte at offset 39.
    EXPECT_EQ(section.dsBm.bmWidthBytes, 40);
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    ASSERT_NE(bits, nullptr);
    for (int x = 0; x < 13; ++x) {
        // DIB pixels are stored blue, green, red, so 200 comes first, then 50 * 2 = 100 for row 2,
        // then the red that varies with x.
        const std::uint8_t* pixel = bits + 2 * 40 + x * 3; // row 2
        EXPECT_EQ(pixel[0], 200);
        EXPECT_EQ(pixel[1], 100);
        EXPECT_EQ(pixel[2], 10 * x);
    }
    EXPECT_EQ(bits[39], 0) << "row padding";

    // GDI sees the first memory row at the top: the section is top-down.
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The old object goes back into the DC before the bitmap's owner is destroyed, because GDI
    // does not delete a bitmap that is still selected.
    const HGDIOBJ previous = ::SelectObject(dc, f.bitmap.get());
    // Rows 0 and 2 differ only in green, 0 against 100, so a bottom-up section would swap these
    // two results.
    EXPECT_EQ(::GetPixel(dc, 4, 0), RGB(40, 0, 200));
    EXPECT_EQ(::GetPixel(dc, 4, 2), RGB(40, 100, 200));
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
}

TEST(TiffDib, HeldBitmapIsDeletedEvenWhenDecodingFails) {
    TiffBuilder b;
    // Tag 274 is Orientation. The value 3 is what the decoder is expected to refuse here, after
    // the arguments themselves have passed.
    b.Image(2, 1, 8, 1, 1).Short(274, 3).Strip({1, 2});
    auto bad = b.Build();
    Fields f;
    DibSection old = CreateDib(4, 4, 24, true);
    ASSERT_TRUE(old);
    // The raw handle is kept because ownership moves into the fields next; it is used later only
    // to ask GDI whether the object still exists.
    const HGDIOBJ oldHandle = old.bitmap.get();
    f.bitmap = std::move(old.bitmap);
    EXPECT_EQ(DecodeTiffImage(&f.view, bad.data(), bad.size()), kMalformed);
    EXPECT_FALSE(f.bitmap);
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(::GetObjectType(oldHandle), 0u) << "the old section must be gone";
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(f.resolution, 0u);
}

TEST(TiffDib, ArgumentsAreCheckedBeforeReading) {
    auto file = Rgb13x3();
    Fields f;
    EXPECT_EQ(DecodeTiffImage(nullptr, file.data(), file.size()), kNotTiff);
    EXPECT_EQ(DecodeTiffImage(&f.view, nullptr, file.size()), kNotTiff);
    // Eight bytes hold just the TIFF header and leave no room for a directory, so the length alone
    // rules the file out.
    EXPECT_EQ(DecodeTiffImage(&f.view, file.data(), 8), kNotTiff);

    std::uint32_t size[2] = {77, 77}, dpi = 77;
    EXPECT_EQ(GetTiffImageInfo(nullptr, 0, nullptr, nullptr), 0u) << "nothing asked, nothing read";
    EXPECT_EQ(GetTiffImageInfo(file.data(), 8, size, &dpi), kNotTiff);
    EXPECT_EQ(size[0], 77u) << "outputs are cleared only once the arguments pass";
}

TEST(TiffDib, InfoReportsSizeAndResolutionAndClearsOutputsOnFailure) {
    auto file = Rgb13x3();
    std::uint32_t size[2] = {0, 0}, dpi = 0;
    ASSERT_EQ(GetTiffImageInfo(file.data(), file.size(), size, &dpi), 0u);
    EXPECT_EQ(size[0], 13u);
    EXPECT_EQ(size[1], 3u);
    EXPECT_EQ(dpi, 72u);
    // Cleared so that the 72 from the call before cannot satisfy the next check; this call leaves
    // the size output out.
    dpi = 0;
    ASSERT_EQ(GetTiffImageInfo(file.data(), file.size(), nullptr, &dpi), 0u);
    EXPECT_EQ(dpi, 72u);

    TiffBuilder b;
    // Tag 284 is PlanarConfiguration; 2 asks for separate planes, which is expected to be refused
    // for this image.
    b.Image(2, 1, 8, 1, 1).Short(284, 2).Strip({1, 2});
    auto bad = b.Build();
    // Markers other than 0 prove that the failing call itself clears all three outputs.
    size[0] = size[1] = dpi = 77;
    EXPECT_EQ(GetTiffImageInfo(bad.data(), bad.size(), size, &dpi), kMalformed);
    EXPECT_EQ(size[0], 0u);
    EXPECT_EQ(size[1], 0u);
    EXPECT_EQ(dpi, 0u);
}

TEST(TiffDib, InfoWritesTheDiscoveredHeightIntoTheBytes) {
    TiffBuilder b;
    // A Group 4 bitmap, 8 pixels wide, whose ImageLength (257) is 0. Each leading 1 bit is the
    // code for "same as the row above", giving two white rows, and the two 000000000001 codes end
    // the data. The height can therefore only be found by decoding, and it is 2.
    b.Long(256, 8).Long(257, 0).Short(258, 1).Short(259, 4).Short(262, 0)
        .Strip(tiff::test::Bits("1 1 000000000001 000000000001"));
    auto file = b.Build();
    std::uint32_t size[2] = {};
    ASSERT_EQ(GetTiffImageInfo(file.data(), file.size(), size, nullptr), 0u);
    EXPECT_EQ(size[1], 2u);
    // The entry is read back from the caller's own buffer, so the query changes its input and
    // needs writable bytes.
    EXPECT_EQ(tiff::test::FindEntry(file, 257)->value, 2u);
    Fields f;
    ASSERT_EQ(DecodeTiffImage(&f.view, file.data(), file.size()), 0u);
    EXPECT_EQ(f.height, 2);
}

class TiffDibFaults : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no fault is raised on purpose
    // unless the translator is in place.
    void SetUp() override { ASSERT_TRUE(InstallFaultTranslator()); }
};

// The caller claims two pages but the second cannot be read; the first IFD lies there.
TEST_F(TiffDibFaults, UnreadableBytesGiveTheHardwareFaultCode) {
    SYSTEM_INFO si;
    ::GetSystemInfo(&si);
    // Protection applies to whole pages, so the layout is built from the system's page size and
    // not from a fixed number.
    const std::size_t page = si.dwPageSize;
    auto* block = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    // The offset lies inside the claimed 2 * page bytes, so a bounds check accepts it and the
    // fault comes from the read itself. With 4096-byte pages it is 4112, or 0x1010, stored low
    // byte first as 10 10 00 00.
    const std::uint32_t ifd = static_cast<std::uint32_t>(page + 16);
    const std::uint8_t header[8] = {'I', 'I', 42, 0, std::uint8_t(ifd), std::uint8_t(ifd >> 8), std::uint8_t(ifd >> 16),
                                    std::uint8_t(ifd >> 24)};
    std::memcpy(block, header, sizeof header);
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(block + page, page, PAGE_NOACCESS, &old));

    std::uint32_t size[2] = {};
    EXPECT_EQ(GetTiffImageInfo(block, 2 * page, size, nullptr), codes::HardwareFault);
    Fields f;
    EXPECT_EQ(DecodeTiffImage(&f.view, block, 2 * page), codes::HardwareFault);
    EXPECT_FALSE(f.bitmap);
    ::VirtualFree(block, 0, MEM_RELEASE);

    // The next call is unaffected.
    auto file = Rgb13x3();
    EXPECT_EQ(DecodeTiffImage(&f.view, file.data(), file.size()), 0u);
}

} // namespace
} // namespace wk::qzic::test
