// Size of a WMF from its window extent, and the load plan of placeable and plain WMFs.
#include <gtest/gtest.h>

#include "formats/metafile/wmf_geometry.h"
#include "formats/metafile/wmf_header.h"
#include "tests/native/metafile/wmf_fixture.h"

namespace wk::qzic {
namespace {

using test::Bytes;

// Checks how a WMF gets its pixel size and how PlanWmfLoad turns a block of bytes into a load
// plan. The size comes from the first window extent, or is 600 x 600 when there is none or both
// sides round to 0. A placeable block supplies its own box and units and needs the extent only
// when the box is empty, while a plain block relies on the extent or the default at 300 units per
// inch. PlanWmfLoad may write to the block it is given, so several tests compare the bytes before
// and after.
TEST(WmfSizeFromWindowExtent, ReadsFirstExtentAsHundredthsOfAMillimetreAt300Dpi) {
    struct Case {
        std::vector<std::pair<std::int16_t, std::int16_t>> extents;
        std::int32_t width, height;
        bool fromExtent;
    } const cases[] = {
        {{{2540, 2540}}, 300, 300, true},
        {{{2540, 1270}, {100, 100}}, 300, 150, true}, // the first one counts
        {{{-2540, 847}}, -300, 100, true},            // 847 * 300 / 2540 = 100.04
        {{}, 600, 600, false},
        {{{4, 4}}, 600, 600, false},                  // both round to 0
        {{{0, 2540}}, 0, 300, true},
    };
    for (const Case& c : cases) {
        test::WmfWriter w;
        w.WindowOrg(0, 0);
        for (auto [x, y] : c.extents) w.WindowExt(x, y);
        const WmfPixelSize size = WmfSizeFromWindowExtent(w.Finish());
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.fromExtent, c.fromExtent);
    }
}

// The extent record is intact and starts at byte 18 + 10 = 28, but the header size of 14 words
// ends exactly there, so the default applies.
TEST(WmfSizeFromWindowExtent, IgnoresExtentBeyondTheHeaderSize) {
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(2540, 2540);
    Bytes bits = w.Finish();
    test::Set32(bits, 6, 9 + 5); // the header now ends the walk behind SETWINDOWORG
    EXPECT_FALSE(WmfSizeFromWindowExtent(bits).fromExtent);
}

TEST(PlanWmfLoad, PlaceableWithEmptyBoxTakesSizeFromWindowExtentAndRewritesHeader) {
    test::WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(2540, 2540);
    const Bytes bits = w.Finish();
    // The checksum field is left 0 although the computed value is not 0, so this block also shows
    // that a stored 0 is accepted.
    Bytes block = test::Concat(test::PlaceableHeader(0, 0, 0, 0, 300, false), bits);

    const auto plan = PlanWmfLoad(block);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->layout, WmfLayout::Placeable);
    EXPECT_EQ(plan->bounds, (MetafileRect{0, 0, 300, 300}));
    EXPECT_EQ(plan->unitsPerInch, 300);
    // 300 units at 300 per inch make one inch, or 2540 hundredths of a millimetre.
    EXPECT_EQ(plan->picture, (MetafilePicture{8, 2540, 2540}));
    // The plan's bits point into the block behind the 22 header bytes and are no copy, so the
    // block must outlive the plan.
    EXPECT_EQ(plan->bits.data(), block.data() + 22);
    EXPECT_EQ(plan->bits.size(), bits.size());

    EXPECT_EQ(ReadPlaceableHeader(block).box, (MetafileRect{0, 0, 300, 300})) << "the header in the bytes";
    EXPECT_EQ(test::Get16(block, 20), PlaceableChecksum(block)) << "the rewritten header keeps a valid checksum";
    EXPECT_TRUE(IsPlaceableWmf(block));
}

TEST(PlanWmfLoad, PlaceableUnitsAndPicture) {
    struct Case {
        std::int16_t l, t, r, b;
        std::uint16_t upi;
        std::int32_t expectedUpi;
        MetafilePicture picture;
    } const cases[] = {
        {0, 0, 1440, 720, 0, 1440, {8, 2540, 1270}},   // 0 reads as 1440
        {10, 20, 1010, 520, 2540, 2540, {8, 1000, 500}}, // already 0.01 mm
        {-50, -50, 50, 50, 96, 96, {8, 2646, 2646}},
    };
    test::WmfWriter w;
    // An end record alone is enough here, because a box that is not empty makes the window extent
    // unnecessary.
    const Bytes bits = w.Finish();
    for (const Case& c : cases) {
        Bytes block = test::Concat(test::PlaceableHeader(c.l, c.t, c.r, c.b, c.upi), bits);
        const auto plan = PlanWmfLoad(block);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->bounds, (MetafileRect{c.l, c.t, c.r, c.b}));
        EXPECT_EQ(plan->unitsPerInch, c.expectedUpi);
        EXPECT_EQ(plan->picture, c.picture);
    }
}

TEST(PlanWmfLoad, PlainWmfWithoutExtentIs600SquareAt300) {
    test::WmfWriter w;
    w.LineTo(10, 10);
    Bytes block = w.Finish();
    const Bytes before = block;
    const auto plan = PlanWmfLoad(block);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->layout, WmfLayout::Plain);
    EXPECT_EQ(plan->bounds, (MetafileRect{0, 0, 600, 600}));
    EXPECT_EQ(plan->unitsPerInch, 300);
    // Only the placeable plans in these tests carry a picture; a plain WMF has no header box to
    // derive one from.
    EXPECT_FALSE(plan->picture);
    EXPECT_EQ(plan->bits.size(), block.size());
    EXPECT_EQ(block, before);
}

TEST(PlanWmfLoad, RefusesWrongChecksumAndOtherData) {
    test::WmfWriter w;
    Bytes block = test::Concat(test::PlaceableHeader(0, 0, 100, 100, 96), w.Finish());
    // The stored checksum changes from 0x5771 to 0x578E. It stays different from 0, so the
    // acceptance of a zero checksum does not apply.
    block[20] ^= 0xFF;
    const Bytes before = block;
    EXPECT_FALSE(PlanWmfLoad(block));
    EXPECT_EQ(block, before) << "a refused block is left alone";

    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(PlanWmfLoad(png));
    Bytes empty;
    EXPECT_FALSE(PlanWmfLoad(empty));
}

} // namespace
} // namespace wk::qzic
