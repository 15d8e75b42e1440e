// The WMF analysis: blank template, single-bitmap pictures, palettes, and the resolution snap.
#include <gtest/gtest.h>

#include "formats/metafile/wmf_analysis.h"
#include "formats/metafile/wmf_builders.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Window 0, 0, 1500 x 1500 with one SRCCOPY DIBSTRETCHBLT of a 100 x 100 DIB over all of it.
struct SingleBitmap {
    // Left unfinished, so a test can append records behind the blit before it calls Finish.
    test::WmfWriter writer;
    std::size_t blitOffset = 0;
    SingleBitmap() {
        writer.WindowOrg(0, 0);
        writer.WindowExt(1500, 1500);
        writer.Record(0x012D, {0}); // SELECTOBJECT draws nothing
        // Keeps the offset of the blit record, which the analysis has to report as
        // bitmapRecordOffset.
        blitOffset = test::DibStretchBlt(writer, test::Dib(100, 100, 24), 0, 0, 1500, 1500, 100, 100);
    }
};

TEST(AnalyseWmfBits, RefusesBitsThatFailTheHeaderRules) {
    Bytes bits = SingleBitmap().writer.Finish();
    // Offset 4 holds the version, and 0x0200 is not an accepted one. The second block is no longer
    // than the 18-byte header, so it fails too.
    test::Set16(bits, 4, 0x0200);
    EXPECT_FALSE(AnalyseWmfBits(bits));
    EXPECT_FALSE(AnalyseWmfBits(Bytes(18, 0)));
}

TEST(AnalyseWmfBits, FindsTheBlankTemplateWithItsOwnExtentAndColour) {
    const auto bits = BlankWmfTemplate(640, 480, 0x00C0B0A0);
    const auto result = AnalyseWmfBits(bits);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->framed);
    // Fields not set here keep their defaults, so the comparison of whole blocks also proves that
    // the analysis reports no bitmap and no palette for the template.
    MetafileAnalysis expected;
    expected.kind = BlankWmfTemplateKind;
    expected.extentX = 640;
    expected.extentY = 480;
    expected.background = 0x00C0B0A0;
    EXPECT_EQ(result->block, expected);

    auto changed = bits;
    changed[66] ^= 1; // the text rectangle no longer matches the extent
    const auto other = AnalyseWmfBits(changed);
    ASSERT_TRUE(other);
    // A near match must not be refused outright: the bits are still a valid WMF and get an
    // ordinary analysis.
    EXPECT_NE(other->block.kind, BlankWmfTemplateKind);
}

// The bitmap size is reported in its own pixels, 100 x 100, and the extent in window units, 1500 x
// 1500. SnapSingleBitmapResolution later needs the difference between the two.
TEST(AnalyseWmfBits, SingleBitmapOverTheWholeWindow) {
    SingleBitmap picture;
    const Bytes bits = picture.writer.Finish();
    const auto result = AnalyseWmfBits(bits);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->framed);
    EXPECT_EQ(result->block.kind, SingleBitmapWmf);
    EXPECT_EQ(result->block.bitmapRecordOffset, picture.blitOffset);
    EXPECT_EQ(result->block.bitmapWidth, 100);
    EXPECT_EQ(result->block.bitmapHeight, 100);
    EXPECT_EQ(result->block.extentX, 1500);
    EXPECT_EQ(result->block.extentY, 1500);
}

// Each record is appended behind a blit that would qualify by itself. Further drawing ends the
// single-bitmap state, as does a new window extent even if it repeats the old one; records that
// merely change state or objects leave it alone.
TEST(AnalyseWmfBits, WhatComesAfterTheBitmapDecides) {
    struct Case {
        const char* name;
        std::uint16_t function;
        std::initializer_list<std::uint16_t> params;
        bool single;
    } const cases[] = {
        {"LINETO draws", 0x0213, {5, 5}, false},
        {"SETTEXTCOLOR does not", 0x0209, {0, 0}, true},
        {"RESTOREDC does not", 0x0127, {0xFFFF}, true},
        {"DELETEOBJECT does not", 0x01F0, {0}, true},
        {"SETWINDOWEXT resets", 0x020C, {1500, 1500}, false},
        {"PATBLT draws", 0x061D, {0, 0xF0, 10, 10, 0, 0}, false},
        {"a short DIBBITBLT is skipped", 0x0940, {0x20, 0xCC, 0, 0, 10, 10, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SingleBitmap picture;
        picture.writer.Record(c.function, c.params);
        const auto result = AnalyseWmfBits(picture.writer.Finish());
        ASSERT_TRUE(result);
        // Tests the one bit, since kind is a set of flags and may hold others.
        EXPECT_EQ((result->block.kind & SingleBitmapWmf) != 0, c.single) << c.name;
    }
}

// A qualifying blit uses SRCCOPY, takes the whole bitmap and covers exactly the window, here 1500
// x 1500 from 0, 0. A negative DIB height means top-down rows, so its magnitude is what must match
// the source height of 100. Bit fields are accepted as a storage form, RLE8 is not.
TEST(AnalyseWmfBits, BitmapMustCopyAllOfItselfOntoTheWindow) {
    struct Case {
        const char* name;
        Bytes dib;
        // Destination position and size in window units, then the source size in bitmap pixels.
        std::int16_t x, y, dw, dh, sw, sh;
        std::uint32_t rop;
        bool single;
    } const cases[] = {
        {"exact", test::Dib(100, 100, 24), 0, 0, 1500, 1500, 100, 100, 0x00CC0020, true},
        {"top-down DIB", test::Dib(100, -100, 24), 0, 0, 1500, 1500, 100, 100, 0x00CC0020, true},
        {"8-bit palette", test::Dib(100, 100, 8), 0, 0, 1500, 1500, 100, 100, 0x00CC0020, true},
        {"bit fields", test::Dib(100, 100, 16, 3), 0, 0, 1500, 1500, 100, 100, 0x00CC0020, true},
        {"RLE8", test::Dib(100, 100, 8, 1), 0, 0, 1500, 1500, 100, 100, 0x00CC0020, false},
        {"SRCPAINT", test::Dib(100, 100, 24), 0, 0, 1500, 1500, 100, 100, 0x00EE0086, false},
        {"part of the window", test::Dib(100, 100, 24), 0, 0, 1400, 1500, 100, 100, 0x00CC0020, false},
        {"shifted", test::Dib(100, 100, 24), 1, 0, 1500, 1500, 100, 100, 0x00CC0020, false},
        {"part of the bitmap", test::Dib(100, 100, 24), 0, 0, 1500, 1500, 50, 100, 0x00CC0020, false},
    };
    for (const Case& c : cases) {
        test::WmfWriter w;
        w.WindowOrg(0, 0);
        w.WindowExt(1500, 1500);
        test::DibStretchBlt(w, c.dib, c.x, c.y, c.dw, c.dh, c.sw, c.sh, c.rop);
        const auto result = AnalyseWmfBits(w.Finish());
        ASSERT_TRUE(result);
        // Compares the whole value, so an accepted picture may carry no other flag.
        EXPECT_EQ(result->block.kind == SingleBitmapWmf, c.single) << c.name;
    }
}

TEST(AnalyseWmfBits, DibBitBltAndStretchDibQualifyToo) {
    const Bytes dib = test::Dib(40, 30, 24);
    test::WmfWriter bitblt;
    // The origin isn't 0, 0, so the blit must start at the window's own origin, x 5 and y 6, to
    // qualify. This record can't scale, so the window has to be as large as the bitmap, 40 x 30.
    bitblt.WindowOrg(5, 6);
    bitblt.WindowExt(40, 30);
    // Parameters are stored last argument first: the raster operation with its low word ahead,
    // 0x0020 then 0x00CC for 0x00CC0020, then source y and x, height and width, and destination y
    // and x.
    const std::size_t at = bitblt.Raw(0x0940, dib, {0x0020, 0x00CC, 0, 0, 30, 40, 6, 5});
    auto result = AnalyseWmfBits(bitblt.Finish());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->block.kind, SingleBitmapWmf);
    EXPECT_EQ(result->block.bitmapRecordOffset, at);
    EXPECT_EQ(result->block.bitmapWidth, 40);
    EXPECT_EQ(result->block.bitmapHeight, 30);

    test::WmfWriter stretch;
    stretch.WindowOrg(0, 0);
    stretch.WindowExt(400, 300);
    // Here the source size, 30 and 40, comes before the destination size, 300 and 400, again
    // height first. The bitmap is stretched tenfold, yet the reported size must be that of the
    // source.
    stretch.Raw(0x0F43, dib, {0x0020, 0x00CC, 0, 30, 40, 0, 0, 300, 400, 0, 0});
    result = AnalyseWmfBits(stretch.Finish());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->block.kind, SingleBitmapWmf);
    EXPECT_EQ(result->block.bitmapWidth, 40);
    EXPECT_EQ(result->block.bitmapHeight, 30);
}

// The second blit fills the window and would qualify on its own. The one drawn before the window
// was set rules that out, because the picture then isn't confined to a known frame.
TEST(AnalyseWmfBits, BlitBeforeTheFrameLeavesThePictureUnframed) {
    test::WmfWriter w;
    test::DibStretchBlt(w, test::Dib(10, 10, 24), 0, 0, 10, 10, 10, 10);
    w.WindowOrg(0, 0);
    w.WindowExt(10, 10);
    test::DibStretchBlt(w, test::Dib(10, 10, 24), 0, 0, 10, 10, 10, 10);
    const auto result = AnalyseWmfBits(w.Finish());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->framed);
    EXPECT_EQ(result->block.kind & SingleBitmapWmf, 0u);
    EXPECT_EQ(result->block.extentX, 10) << "the values are still taken";
}

// The offset must stay that of the first palette although a second one follows. Creating palettes
// between window origin and extent doesn't make the picture unframed.
TEST(AnalyseWmfBits, RecordsTheFirstPalette) {
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    const std::size_t first = w.Record(0x00F7, {0x0300, 1, 0, 0});
    w.Record(0x00F7, {0x0300, 1, 0, 0});
    w.WindowExt(10, 10);
    w.LineTo(1, 1);
    const auto result = AnalyseWmfBits(w.Finish());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->block.kind, WmfCreatesPalette);
    EXPECT_EQ(result->block.paletteRecordOffset, first);
    EXPECT_TRUE(result->framed);
}

// 1500 units at 1440 per inch hold 100 pixels, so the resolution is 1440 * 100 / 1500 = 96. The
// bounds are then restated in bitmap pixels.
TEST(SnapSingleBitmapResolution, ShowsTheBitmapAtItsOwnSize) {
    MetafileAnalysis single;
    single.kind = SingleBitmapWmf;
    single.bitmapWidth = 100;
    single.bitmapHeight = 100;
    MetafileRect bounds{0, 0, 1500, 1500};
    std::int32_t upi = 1440;
    SnapSingleBitmapResolution(single, bounds, upi);
    EXPECT_EQ(upi, 96);
    EXPECT_EQ(bounds, (MetafileRect{0, 0, 100, 100}));
}

// A rounded r within 1 of 72, 96, 120 or 300 moves to that value: 1408 gives 71 and becomes 72,
// 826 gives 121 and becomes 120. Others stay as computed: 500 gives 200, and 1429 gives 70,
// already 2 away from 72.
TEST(SnapSingleBitmapResolution, SnapsToCommonResolutions) {
    // Units 1000 and a bitmap 100 wide: r = 100000 / bounds width, rounded.
    struct Case {
        std::int32_t boundsWidth, expected;
    } const cases[] = {
        {1408, 72},  {1370, 72},  {1390, 72},  {1031, 96},  {1053, 96},  {1042, 96}, {826, 120},
        {840, 120},  {332, 300},  {335, 300},  {333, 300},  {500, 200},  {1429, 70},
    };
    for (const Case& c : cases) {
        MetafileAnalysis single;
        single.kind = SingleBitmapWmf;
        single.bitmapWidth = 100;
        single.bitmapHeight = 10;
        // The height of 2000 doesn't fit the bitmap's proportions, which shows that the width
        // alone sets the resolution. The new bounds still take the bitmap's height of 10.
        MetafileRect bounds{0, 0, c.boundsWidth, 2000};
        std::int32_t upi = 1000;
        SnapSingleBitmapResolution(single, bounds, upi);
        EXPECT_EQ(upi, c.expected) << c.boundsWidth;
        EXPECT_EQ(bounds, (MetafileRect{0, 0, 100, 10}));
    }
}

// Because 72 is already the current resolution, nothing is rewritten: the bounds stay 72 x 2000
// and don't shrink to the bitmap's 71 x 10.
TEST(SnapSingleBitmapResolution, KeepsBoundsWhenTheSnappedResolutionIsTheSame) {
    // 72 units wide at 72 per inch holding a 71-pixel bitmap: r = 71, snapped to 72.
    MetafileAnalysis single;
    single.kind = SingleBitmapWmf;
    single.bitmapWidth = 71;
    single.bitmapHeight = 10;
    MetafileRect bounds{0, 0, 72, 2000};
    std::int32_t upi = 72;
    SnapSingleBitmapResolution(single, bounds, upi);
    EXPECT_EQ(upi, 72);
    EXPECT_EQ(bounds, (MetafileRect{0, 0, 72, 2000}));
}

// The bitmap must be smaller than the bounds in width and must not exceed them in height. An equal
// width of 1500 is already enough to leave both values untouched.
TEST(SnapSingleBitmapResolution, LeavesOtherPicturesAlone) {
    struct Case {
        std::uint32_t kind;
        std::int32_t bitmapWidth, bitmapHeight;
    } const cases[] = {
        {0, 100, 100},                // not a single bitmap
        {SingleBitmapWmf, 1500, 100}, // as wide as the bounds
        {SingleBitmapWmf, 100, 1600}, // taller than the bounds
    };
    for (const Case& c : cases) {
        MetafileAnalysis a;
        a.kind = c.kind;
        a.bitmapWidth = c.bitmapWidth;
        a.bitmapHeight = c.bitmapHeight;
        MetafileRect bounds{0, 0, 1500, 1500};
        std::int32_t upi = 1440;
        SnapSingleBitmapResolution(a, bounds, upi);
        EXPECT_EQ(upi, 1440);
        EXPECT_EQ(bounds, (MetafileRect{0, 0, 1500, 1500}));
    }
}

// The left and top edges are scaled by 96 / 1440, so 300 and 150 become 20 and 10. Right and
// bottom follow from the bitmap size, 20 + 100 = 120 and 10 + 50 = 60, and not from scaling the
// old edges.
TEST(SnapSingleBitmapResolution, ScalesTheOriginWithTheResolution) {
    MetafileAnalysis single;
    single.kind = SingleBitmapWmf;
    single.bitmapWidth = 100;
    single.bitmapHeight = 50;
    MetafileRect bounds{300, 150, 1800, 1650};
    std::int32_t upi = 1440;
    SnapSingleBitmapResolution(single, bounds, upi);
    EXPECT_EQ(upi, 96);
    EXPECT_EQ(bounds, (MetafileRect{20, 10, 120, 60}));
}

} // namespace
} // namespace wk::qzic
