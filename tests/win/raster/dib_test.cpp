// DIB sections and the scaler over them, with GDI as the judge of layouts and row order.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <random>
#include <vector>

#include "formats/raster/bilinear_scale.h"
#include "win/raster/dib.h"
#include "base/mul_div.h"

namespace wk::qzic {
namespace {

// Checks DIB sections, scaling, cropping and MulDiv against results obtained another way: GDI's
// own report, the scaler run on plain buffers, hand-worked pixel values or the system function.
// Sections are filled through their bits pointer or by GraySection, passed to the function under
// test, and read back by SectionOf for the layout and by GrayOf or PixelsOf for the pixels. Row
// order comes from FirstMemoryRowIsTop, which marks the first pixel for a moment and puts the old
// bytes back, so pixel checks may follow it.
DIBSECTION SectionOf(HBITMAP bitmap) {
    DIBSECTION section{};
    EXPECT_EQ(::GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    return section;
}

// Where the first pixel in memory shows: at the top (true) or the bottom row. GDI reports the
// height of every section as positive, so the layout is judged by drawing.
bool FirstMemoryRowIsTop(HBITMAP bitmap) {
    const RasterView view = PixelsOf(bitmap);
    EXPECT_TRUE(view.Usable());
    const std::uint8_t saved[3] = {view.pixels[0], view.pixels[1], view.pixels[2]};
    // Memory order is blue, green, red, so the bytes 1, 2, 3 read back as RGB(3, 2, 1).
    view.pixels[0] = 1, view.pixels[1] = 2, view.pixels[2] = 3;
    ::GdiFlush();
    UniqueMemoryDC dc(::CreateCompatibleDC(nullptr));
    // The old object goes back before the DC is released, because GDI will not delete a bitmap
    // that is still selected into a DC.
    const HGDIOBJ old = ::SelectObject(dc.get(), bitmap);
    const bool top = ::GetPixel(dc.get(), 0, 0) == RGB(3, 2, 1);
    const bool bottom = ::GetPixel(dc.get(), 0, view.height - 1) == RGB(3, 2, 1);
    ::SelectObject(dc.get(), old);
    std::copy(saved, saved + 3, view.pixels);
    // In a bitmap one row high both probes read the same pixel, so only top can be asked for
    // there.
    EXPECT_TRUE(view.height == 1 ? top : top != bottom) << "the pixel must show in exactly one of the rows";
    return top;
}

// A top-down 24-bit section with every channel of pixel (x, y) set to values[y * width + x].
DibSection GraySection(std::int32_t width, std::int32_t height, const std::vector<int>& values) {
    DibSection dib = CreateDib(width, height, 24, true);
    EXPECT_TRUE(dib);
    // Rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16. Indexing with width
    // * 3 would shift each later row.
    const std::int32_t stride = DibStride(width, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                dib.bits[y * stride + x * 3 + c] = static_cast<std::uint8_t>(values[y * width + x]);
    return dib;
}

// Lists one value per pixel, row by row without padding. It steps three bytes at a time, so it
// suits 24-bit bitmaps only; a pixel whose channels differ fails the test but still contributes
// its first byte.
std::vector<int> GrayOf(HBITMAP bitmap) {
    const RasterView view = PixelsOf(bitmap);
    std::vector<int> values;
    for (std::int32_t y = 0; y < view.height; ++y)
        for (std::int32_t x = 0; x < view.width; ++x) {
            const std::uint8_t* p = view.Row(y) + x * 3;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            values.push_back(p[0]);
        }
    return values;
}

TEST(CreateDib, MakesAZeroFilledSectionWithTheRequestedLayout) {
    for (const bool topDown : {true, false}) {
        DibSection dib = CreateDib(5, 3, 24, topDown);
        ASSERT_TRUE(dib);
        ASSERT_NE(dib.bits, nullptr);
        const DIBSECTION section = SectionOf(dib.handle());
        EXPECT_EQ(section.dsBmih.biWidth, 5);
        EXPECT_EQ(section.dsBmih.biHeight, 3);
        EXPECT_EQ(FirstMemoryRowIsTop(dib.handle()), topDown);
        EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
        EXPECT_EQ(section.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
        // Three rows of 16 bytes, padding included. This runs after FirstMemoryRowIsTop, so it
        // also depends on that helper restoring the first pixel.
        for (int k = 0; k < 16 * 3; ++k) ASSERT_EQ(dib.bits[k], 0) << k;
    }
}

TEST(CreateDib, NegativeHeightsMeanTheSameRowCount) {
    for (const bool topDown : {true, false}) {
        // The sign is dropped and the row order follows topDown alone, unlike in a
        // BITMAPINFOHEADER, where the sign of the height sets the order.
        DibSection dib = CreateDib(4, -6, 24, topDown);
        ASSERT_TRUE(dib);
        EXPECT_EQ(SectionOf(dib.handle()).dsBmih.biHeight, 6);
        EXPECT_EQ(FirstMemoryRowIsTop(dib.handle()), topDown);
    }
}

TEST(CreateDib, StrideMatchesWhatGdiLaysOut) {
    // The widths fall on both sides of a four-byte boundary: at 1 bit, 32 pixels fill 4 bytes and
    // 33 need 8.
    for (const int bits : {1, 4, 8, 16, 24, 32})
        for (const int width : {1, 2, 3, 5, 7, 8, 9, 31, 32, 33, 100}) {
            DibSection dib = CreateDib(width, 2, bits, true);
            ASSERT_TRUE(dib) << width << " @" << bits;
            EXPECT_EQ(SectionOf(dib.handle()).dsBm.bmWidthBytes, DibStride(width, bits)) << width << " @" << bits;
        }
}

TEST(CreateDib, ImpossibleRequestsGiveNull) {
    // A negative width is refused, although a negative height is accepted.
    for (const auto& [w, h, bits] : {std::tuple{0, 4, 24}, {4, 0, 24}, {-3, 4, 24}, {4, 4, 7}, {4, 4, 0}}) {
        DibSection dib = CreateDib(w, h, bits, true);
        EXPECT_FALSE(dib) << w << "x" << h << " @" << bits;
        EXPECT_EQ(dib.bits, nullptr);
    }
}

TEST(ResampleBitmap, ScalesDibSectionsLikeThePortableScaler) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& [sw, sh, tw, th] : {std::tuple{37, 23, 15, 40}, {9, 9, 4, 4}, {5, 7, 5, 7}, {3, 2, 11, 1}}) {
        DibSection source = CreateDib(sw, sh, 24, true);
        ASSERT_TRUE(source);
        const std::int32_t stride = DibStride(sw, 24);
        for (std::int32_t k = 0; k < stride * sh; ++k) source.bits[k] = static_cast<std::uint8_t>(byte(random));
        UniqueBitmap scaled = ResampleBitmap(source.handle(), tw, th);
        ASSERT_TRUE(scaled);
        const HBITMAP result = scaled.get();
        const DIBSECTION section = SectionOf(result);
        EXPECT_EQ(section.dsBmih.biWidth, tw);
        EXPECT_EQ(section.dsBmih.biHeight, th);
        EXPECT_TRUE(FirstMemoryRowIsTop(result));
        EXPECT_EQ(section.dsBm.bmBitsPixel, 24);

        // Both sides use the DIB stride, so 15 pixels take 48 bytes a row; the loop below compares
        // just the first 45, since padding carries no picture.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(DibStride(tw, 24)) * th);
        Resample({expected.data(), tw, th, DibStride(tw, 24)}, {source.bits, sw, sh, stride});
        const RasterView got = PixelsOf(result);
        for (std::int32_t y = 0; y < th; ++y)
            for (std::int32_t k = 0; k < tw * 3; ++k)
                ASSERT_EQ(got.Row(y)[k], expected[y * DibStride(tw, 24) + k]) << sw << "x" << sh << " row " << y;
    }
}

TEST(ResampleBitmap, HalvesAndEnlargesExactly) {
    // Each 2 × 2 block is averaged and rounded down: 255 / 4 gives 63, 3 / 4 gives 0, 100 / 4
    // gives 25 and 1019 / 4 gives 254.
    DibSection quarter = GraySection(4, 4, {255, 0, 1, 1, 0, 0, 1, 0, 10, 20, 255, 255, 30, 40, 255, 254});
    UniqueBitmap halved = ResampleBitmap(quarter.handle(), 2, 2);
    ASSERT_TRUE(halved);
    EXPECT_EQ(GrayOf(halved.get()), (std::vector<int>{63, 0, 25, 254}));
    DibSection pair = GraySection(2, 1, {0, 255});
    UniqueBitmap enlarged = ResampleBitmap(pair.handle(), 5, 1);
    ASSERT_TRUE(enlarged);
    // The ends keep their source values. Even quarter steps would be 63.75, 127.5 and 191.25; the
    // expected values lie one to two lower and pin the scaler's arithmetic.
    EXPECT_EQ(GrayOf(enlarged.get()), (std::vector<int>{0, 62, 126, 190, 255}));
}

TEST(ResampleBitmap, BitmapsWithoutPixelMemoryGiveNull) {
    UniqueBitmap plain(::CreateBitmap(8, 8, 1, 32, nullptr));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(ResampleBitmap(plain.get(), 4, 4));
    EXPECT_FALSE(ResampleBitmap(nullptr, 4, 4));
    DibSection source = GraySection(2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(ResampleBitmap(source.handle(), 0, 4)); // no section of that size
}

TEST(ResampleBitmap, OtherBitCountsGiveAZeroFilledSection) {
    DibSection source = CreateDib(4, 4, 32, true);
    ASSERT_TRUE(source);
    // The source is filled with 200 in its 4 × 4 × 4 bytes so that a copied pixel would show. A
    // non-null result is thus no proof that anything was scaled.
    std::fill_n(source.bits, 64, std::uint8_t{200});
    UniqueBitmap scaled = ResampleBitmap(source.handle(), 2, 2);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(GrayOf(scaled.get()), (std::vector<int>{0, 0, 0, 0}));
}

TEST(ResampleBitmap, HoldsNoGraphicsObjectOnceTheResultIsReleased) {
    DibSection source = GraySection(6, 6, std::vector<int>(36, 9));
    const long before = OwnedGraphicsHandles();
    {
        UniqueBitmap smaller = ResampleBitmap(source.handle(), 5, 9); // reduced first, then enlarged
        ASSERT_TRUE(smaller);
        // Only the result may be counted here: a bitmap used between the two passes must already
        // be gone.
        EXPECT_EQ(OwnedGraphicsHandles(), before + 1);
    }
    EXPECT_EQ(OwnedGraphicsHandles(), before);
}

TEST(Scalers, LeaveTargetsThatAreNot24BitAlone) {
    DibSection source = GraySection(4, 4, std::vector<int>(16, 77));
    DibSection target = CreateDib(2, 2, 32, true);
    ASSERT_TRUE(target);
    AreaAverageReduce(target.handle(), source.handle());
    BilinearScale(target.handle(), source.handle());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(target.bits[k], 0) << k;
    // The same source with a 24-bit target gives the average 77, so the zeros above come from the
    // target's bit count.
    DibSection good = CreateDib(2, 2, 24, true);
    AreaAverageReduce(good.handle(), source.handle());
    EXPECT_EQ(GrayOf(good.handle()), (std::vector<int>{77, 77, 77, 77}));
}

// Keeps the state consistent: visibleRect is the target less its margins, in target units. Target
// 20 × 8 with margins 4, 2, 6, 2 gives left 4, top 2, right 14, bottom 6.
CropState Cropped(PixelSize target, PixelSize visible, PixelRect margins) {
    CropState state;
    state.hasTarget = state.hasClip = state.cropped = true;
    state.target = target;
    state.visible = visible;
    state.margins = margins;
    state.visibleRect = {margins.left, margins.top, target.width - margins.right, target.height - margins.bottom};
    return state;
}

TEST(CropBitmap, CopiesTheVisiblePixelsIntoANewSection) {
    std::vector<int> values(40);
    for (int k = 0; k < 40; ++k) values[k] = k;
    DibSection source = GraySection(10, 4, values);
    // Target 20 × 8 units, 10 × 4 visible: margins 4, 2, 6, 2 units are 2, 1, 3, 1 pixels.
    const CropState state = Cropped({20, 8}, {10, 4}, {4, 2, 6, 2});
    CroppedBitmap cropped = CropBitmap(state, source.handle());
    ASSERT_TRUE(cropped.bitmap);
    EXPECT_EQ(cropped.visibleRect, state.visibleRect);
    const HBITMAP result = cropped.bitmap.get();
    EXPECT_EQ(SectionOf(result).dsBmih.biHeight, 2);
    EXPECT_TRUE(FirstMemoryRowIsTop(result));
    // Each value is 10 × row + column, so columns 2 to 6 of rows 1 and 2 remain: 10 - 2 - 3 = 5
    // wide and 4 - 1 - 1 = 2 high.
    EXPECT_EQ(GrayOf(result), (std::vector<int>{12, 13, 14, 15, 16, 22, 23, 24, 25, 26}));
}

TEST(CropBitmap, ProducesNothingWithoutACropOrWhenNothingIsCut) {
    DibSection source = GraySection(10, 4, std::vector<int>(40, 1));
    CropState notCropped = Cropped({20, 8}, {10, 4}, {4, 2, 6, 2});
    notCropped.cropped = false;
    EXPECT_FALSE(CropBitmap(notCropped, source.handle()).bitmap);
    EXPECT_FALSE(CropBitmap(Cropped({20, 8}, {20, 8}, {0, 0, 0, 0}), source.handle()).bitmap);
    // A target of negative width turns the margins negative: they would point left of the bitmap.
    EXPECT_FALSE(CropBitmap(Cropped({-20, 8}, {10, 4}, {4, 2, 6, 2}), source.handle()).bitmap);
    // The same crop succeeds on a 24-bit source of this size, so the bit count alone makes the
    // result empty.
    DibSection wide = CreateDib(10, 4, 32, true);
    EXPECT_FALSE(CropBitmap(Cropped({20, 8}, {10, 4}, {4, 2, 6, 2}), wide.handle()).bitmap);
}

TEST(MulDiv, AgreesWithTheSystem) {
    std::mt19937 random(32);
    std::uniform_int_distribution<std::int32_t> any(INT_MIN + 1, INT_MAX), small(-5000, 5000);
    // INT32_MIN is left out: Wine's MulDiv negates its operands in 32 bits and overflows there.
    const std::int32_t edges[] = {0, 1, -1, 2, -2, 3, 7, INT_MAX, INT_MAX - 1, INT_MIN + 1, 65536, -65536};
    // A zero divisor and quotients beyond 32 bits are included; the system function returns -1 for
    // both. Rounding is covered too, as 7 × 1 / 2 = 3.5 gives 4.
    for (std::int32_t a : edges)
        for (std::int32_t b : edges)
            for (std::int32_t c : edges)
                ASSERT_EQ(raster::MulDiv(a, b, c), ::MulDiv(a, b, c)) << a << " " << b << " " << c;
    // b stays small throughout; a is wide on odd n and c on multiples of 3, so both are wide when
    // n is 3, 9, 15 and so on.
    for (int n = 0; n < 100000; ++n) {
        const std::int32_t a = n % 2 ? any(random) : small(random), b = small(random),
                           c = n % 3 ? small(random) : any(random);
        ASSERT_EQ(raster::MulDiv(a, b, c), ::MulDiv(a, b, c)) << a << " " << b << " " << c;
    }
}

} // namespace
} // namespace wk::qzic
