// The scaler fed its source in bands, as a decoder hands out rows, against the same scaler given the
// whole source at once: byte for byte, for every band height, and with nothing written to a target
// row before it is final.
#include <gtest/gtest.h>

#include <stdexcept>

#include "formats/raster/area_reduce.h"
#include "formats/raster/bilinear_scale.h"
#include "tests/native/raster/reference_scaler.h"

namespace wk::qzic::test {
namespace {

struct Case {
    int sw, sh, tw, th;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
}

const Case cases[] = {
    // odd ratios, and the small ratio of a fitted page
    {97, 89, 31, 29},
    {399, 299, 133, 100},
    {10, 10, 7, 7},
    {31, 37, 30, 36},
    {2480, 36, 848, 12},
    // whole-number ratios, one with boxes taller than one 16-bit column sum holds
    {120, 80, 3, 2},
    {40, 30, 10, 10},
    {7, 1000, 7, 1},
    // one target row, one target column, a single source row
    {600, 40, 15, 1},
    {50, 700, 1, 9},
    {700, 1, 9, 1},
    // the same height: each source row is one target row
    {300, 20, 100, 20},
    // narrower than the target in one direction only: reduced one way, then interpolated
    {40, 300, 90, 70},
    {300, 40, 70, 90},
    {1, 50, 3, 7},
    {50, 1, 7, 3},
    // target rows across two chunks of the fast code (256 columns), ending inside the second
    {1500, 23, 520, 8},
    {1490, 60, 512, 17},
};

// Band heights: one row, odd, larger than a whole box, and all rows at once.
const int bandHeights[] = {1, 3, 7, 100, 100000};

Image Expected(const Case& c, const Image& source) {
    Image whole(c.tw, c.th);
    EXPECT_TRUE(Resample(whole.view(), source.view()));
    Image reference(c.tw, c.th);
    ReferenceResample(reference, source);
    EXPECT_EQ(whole.pixels(), reference.pixels()) << c;
    return whole;
}

// The rows of a target that a banded resample has not reported as done must be what they were.
constexpr std::uint8_t Untouched = 0x5C;

Image Unwritten(const Case& c) {
    Image target(c.tw, c.th, 2);
    for (std::int32_t y = 0; y < c.th; ++y) std::fill_n(target.bytes.begin() + y * target.stride, c.tw * 3, Untouched);
    return target;
}

bool RowIs(const Image& image, std::int32_t y, const Image& other) {
    return std::equal(image.bytes.begin() + y * image.stride, image.bytes.begin() + y * image.stride + image.width * 3,
                      other.bytes.begin() + y * other.stride);
}

bool RowUntouched(const Image& image, std::int32_t y) {
    const auto row = image.bytes.begin() + y * image.stride;
    return std::all_of(row, row + image.width * 3, [](std::uint8_t b) { return b == Untouched; });
}

// Feeds source rows up to `stop` in bands of `height` through one reused buffer that is spoilt
// after every band, so that a row read after its band has gone shows up. After each band: the
// rows reported done are final, the others untouched, and the reported rows keep pace with the
// source rows fed.
void FeedBands(const Case& c, const Image& source, const Image& expected, int height, int stop, Image& target,
               BandedResample& banded) {
    Image band(c.sw, std::min(height, c.sh), 1);
    for (int y = 0; y < stop; y += height) {
        const int rows = std::min(height, stop - y);
        for (int k = 0; k < rows; ++k)
            std::copy_n(source.bytes.begin() + (y + k) * source.stride, c.sw * 3, band.bytes.begin() + k * band.stride);
        ASSERT_TRUE(banded.Feed({band.bytes.data(), c.sw, rows, band.stride})) << c << " band " << height;
        std::fill(band.bytes.begin(), band.bytes.end(), std::uint8_t{0xEE});
        ASSERT_EQ(banded.RowsFed(), y + rows);
        const int done = banded.RowsDone();
        for (int r = 0; r < c.th; ++r)
            ASSERT_TRUE(r < done ? RowIs(target, r, expected) : RowUntouched(target, r))
                << c << " band " << height << " after row " << y + rows << ": target row " << r << " of " << done;
        // A target row needs at most about one box and two rows of the source more than its own.
        const int fed = y + rows;
        const int due = std::min(c.th, static_cast<int>((fed - 2) * static_cast<long long>(c.th) / c.sh) - 1);
        ASSERT_GE(done, due) << c << " band " << height << " after row " << fed;
    }
}

TEST(BandedResample, EveryBandHeightGivesTheWholeSourcesPixels) {
    std::mt19937 random(31);
    for (const Case& c : cases) {
        const Image source = RandomImage(random, c.sw, c.sh, static_cast<int>(random() % 4), c.sw % 2 == 0);
        const Image expected = Expected(c, source);
        ASSERT_TRUE(BandedResample::Reduces({c.tw, c.th}, {c.sw, c.sh})) << c;
        for (int height : bandHeights) {
            Image target = Unwritten(c);
            BandedResample banded(target.view(), {c.sw, c.sh});
            FeedBands(c, source, expected, height, c.sh, target, banded);
            ASSERT_EQ(banded.RowsDone(), c.th) << c << " band " << height;
            ASSERT_EQ(target.pixels(), expected.pixels()) << c << " band " << height;
            ASSERT_TRUE(target.paddingIntact()) << c;
        }
    }
}

TEST(BandedResample, RandomBandsOfRandomSizes) {
    std::mt19937 random(32);
    std::uniform_int_distribution<int> side(1, 70);
    for (int n = 0; n < 300; ++n) {
        Case c{side(random), side(random), side(random), side(random)};
        if (!BandedResample::Reduces({c.tw, c.th}, {c.sw, c.sh})) continue;
        const Image source = RandomImage(random, c.sw, c.sh, static_cast<int>(random() % 4), n % 2 == 0);
        const Image expected = Expected(c, source);
        Image target = Unwritten(c);
        BandedResample banded(target.view(), {c.sw, c.sh});
        for (int y = 0; y < c.sh;) {
            const int rows = std::min(c.sh - y, 1 + static_cast<int>(random() % 9));
            ASSERT_TRUE(banded.Feed({source.bytes.data() + y * source.stride, c.sw, rows, source.stride})) << c;
            y += rows;
        }
        ASSERT_EQ(banded.RowsDone(), c.th) << c;
        ASSERT_EQ(target.pixels(), expected.pixels()) << c;
    }
}

TEST(BandedResample, ASourceThatStopsHalfWayLeavesOnlyFinishedRows) {
    // A decoder that fails part-way: whatever was reported done is final, nothing else was written.
    std::mt19937 random(33);
    for (const Case& c : cases) {
        const Image source = RandomImage(random, c.sw, c.sh, 0, true);
        const Image expected = Expected(c, source);
        for (int height : {1, 7}) {
            Image target = Unwritten(c);
            BandedResample banded(target.view(), {c.sw, c.sh});
            FeedBands(c, source, expected, height, c.sh / 2, target, banded);
            if (c.sh > 1) {
                ASSERT_LT(banded.RowsDone(), c.th) << c << ": done before its source ended";
            }
        }
    }
}

TEST(BandedResample, RefusesBandsThatDoNotFitAndReadsNothingOfThem) {
    const Case c{97, 89, 31, 29};
    std::mt19937 random(34);
    const Image source = RandomImage(random, c.sw, c.sh, 0, false);
    const Image expected = Expected(c, source);
    Image target = Unwritten(c);
    BandedResample banded(target.view(), {c.sw, c.sh});
    const auto rows = [&](int first, int count, int width = 97) {
        return ConstRasterView{source.bytes.data() + first * source.stride, width, count, source.stride};
    };
    EXPECT_FALSE(banded.Feed(rows(0, 5, 96))); // another width
    EXPECT_FALSE(banded.Feed(rows(0, 0))); // no rows
    EXPECT_FALSE(banded.Feed({nullptr, 97, 5, source.stride}));
    EXPECT_EQ(banded.RowsFed(), 0);
    EXPECT_TRUE(banded.Feed(rows(0, 80)));
    EXPECT_FALSE(banded.Feed(rows(80, 10))); // one row past the source's end
    EXPECT_EQ(banded.RowsFed(), 80);
    EXPECT_TRUE(banded.Feed(rows(80, 9)));
    EXPECT_FALSE(banded.Feed(rows(88, 1)));
    EXPECT_EQ(target.pixels(), expected.pixels());
}

TEST(BandedResample, OnlySizesThatReduceAreTaken) {
    EXPECT_FALSE(BandedResample::Reduces({10, 10}, {10, 10})); // a copy
    EXPECT_FALSE(BandedResample::Reduces({20, 11}, {10, 10})); // an enlargement
    EXPECT_TRUE(BandedResample::Reduces({20, 9}, {10, 10}));
    EXPECT_FALSE(BandedResample::Reduces({0, 5}, {10, 10}));
    Image target(10, 10);
    EXPECT_THROW(BandedResample(target.view(), {10, 10}), std::invalid_argument);
    EXPECT_THROW(BandedResample(RasterView{nullptr, 5, 5, 15}, {10, 10}), std::invalid_argument);
    // The area reduction alone refuses a target larger than its source in either direction.
    EXPECT_FALSE(BandedReduction::Accepts(target.view(), {9, 20}));
    EXPECT_TRUE(BandedReduction::Accepts(target.view(), {10, 10}));
    EXPECT_THROW(BandedReduction(target.view(), {20, 9}), std::invalid_argument);
}

TEST(BandedReduction, MatchesTheWholeSourceReductionInEveryBandHeight) {
    // The reduction on its own, at the sizes where Resample would interpolate after it too.
    std::mt19937 random(35);
    for (const Case& c : {Case{97, 89, 31, 29}, Case{40, 300, 40, 70}, Case{300, 40, 70, 40}, Case{66000, 3, 2, 1}}) {
        const Image source = RandomImage(random, c.sw, c.sh, 1, false);
        Image whole(c.tw, c.th);
        ASSERT_TRUE(AreaAverageReduce(whole.view(), source.view()));
        for (int height : bandHeights) {
            Image target(c.tw, c.th);
            BandedReduction banded(target.view(), {c.sw, c.sh});
            for (int y = 0; y < c.sh; y += height)
                ASSERT_TRUE(banded.Feed(
                    {source.bytes.data() + y * source.stride, c.sw, std::min(height, c.sh - y), source.stride}));
            ASSERT_EQ(banded.RowsDone(), c.th);
            ASSERT_EQ(target.pixels(), whole.pixels()) << c << " band " << height;
        }
    }
}

// Boxes that span at most two source rows (ratios below 2 down the picture) have no inner rows,
// and the weighing leaves that part out: the same bytes as the reference's full sum, whatever the
// ratio across, whole or in bands, and next to rows that do have inner rows (ratios near 2).
TEST(BandedReduction, BoxesWithoutInnerRowsWeighAsTheFullSum) {
    std::mt19937 random(38);
    std::uniform_int_distribution<int> side(2, 400);
    for (int n = 0; n < 300; ++n) {
        Case c{side(random), side(random), 0, 0};
        c.tw = 1 + static_cast<int>(random() % static_cast<unsigned>(c.sw));
        // Down the picture: from just below 1 to just above 2.
        c.th = std::clamp(static_cast<int>(c.sh / (1.0 + 1.1 * (random() % 1000) / 1000.0)), 1, c.sh);
        const Image source = RandomImage(random, c.sw, c.sh, static_cast<int>(random() % 4), n % 2 == 0);
        Image reference(c.tw, c.th);
        ReferenceAreaAverage(reference, source);
        Image whole(c.tw, c.th);
        ASSERT_TRUE(AreaAverageReduce(whole.view(), source.view()));
        ASSERT_EQ(whole.pixels(), reference.pixels()) << c;
        Image target(c.tw, c.th);
        BandedReduction banded(target.view(), {c.sw, c.sh});
        const int height = 1 + static_cast<int>(random() % 5);
        for (int y = 0; y < c.sh; y += height)
            ASSERT_TRUE(banded.Feed(
                {source.bytes.data() + y * source.stride, c.sw, std::min(height, c.sh - y), source.stride}));
        ASSERT_EQ(target.pixels(), reference.pixels()) << c << " band " << height;
    }
}

} // namespace
} // namespace wk::qzic::test
