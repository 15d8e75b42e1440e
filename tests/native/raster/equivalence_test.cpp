// The fast scaler against the pixel-by-pixel transcription of its formulas, on random images of
// many sizes and ratios, in both directions: they must agree on every byte.
#include <gtest/gtest.h>

#include "formats/raster/area_reduce.h"
#include "formats/raster/bilinear_scale.h"
#include "tests/native/raster/reference_scaler.h"

namespace wk::qzic::test {
namespace {

using Scaler = bool (*)(const RasterView&, const ConstRasterView&) noexcept;
using Reference = void (*)(Image&, const Image&);

struct Case {
    int sw, sh, tw, th;
};

void ExpectSame(Scaler fast, Reference reference, const Case& c, std::mt19937& random, bool smooth) {
    const Image source = RandomImage(random, c.sw, c.sh, static_cast<int>(random() % 4), smooth);
    Image ours(c.tw, c.th, static_cast<int>(random() % 4));
    Image theirs(c.tw, c.th);
    fast(ours.view(), source.view());
    reference(theirs, source);
    ASSERT_TRUE(ours.paddingIntact()) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
    ASSERT_EQ(ours.pixels(), theirs.pixels()) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
}

std::vector<Case> RandomCases(std::mt19937& random, int count, int maxSide) {
    std::uniform_int_distribution<int> side(1, maxSide);
    std::vector<Case> cases;
    for (int n = 0; n < count; ++n) cases.push_back({side(random), side(random), side(random), side(random)});
    return cases;
}

// Ratios that are known to be awkward: just below and above integers, thirds, primes, and the
// non-integer 4000 / 333 of the benchmark at a smaller scale.
const std::vector<Case> awkward = {
    {40, 30, 10, 7},
    {400, 300, 33, 25},
    {399, 299, 133, 100},
    {97, 89, 96, 88},
    {97, 89, 3, 2},
    {10, 10, 3, 3},
    {10, 10, 7, 7},
    {600, 40, 15, 1},
    {1, 700, 1, 9},
    {700, 1, 9, 1},
    {255, 257, 17, 19},
    {31, 37, 30, 36},
    {5, 5, 4, 4},
    {2, 2, 1, 1},
    {1000, 3, 999, 2},
    // target rows wider than one chunk of the fast code (256 columns), at small ratios, ending
    // part-way through a chunk and at its end
    {1500, 40, 520, 14},
    {1490, 23, 512, 8},
    {2480, 12, 848, 4},
    // whole-number ratios, some with boxes taller than one 16-bit column sum holds
    {40, 30, 10, 10},
    {400, 300, 100, 75},
    {120, 80, 3, 2},
    {6, 6, 3, 2},
    {600, 400, 15, 10},
    {514, 600, 2, 1},
    {7, 1000, 7, 1},
    {5, 700, 2, 1},
    {1200, 8, 300, 2},
};

TEST(ScalerEquivalence, AreaAverageOnRandomReductions) {
    std::mt19937 random(11);
    std::vector<Case> cases = awkward;
    for (Case c : RandomCases(random, 400, 90)) {
        c.tw = 1 + c.tw % c.sw;
        c.th = 1 + c.th % c.sh;
        cases.push_back(c);
    }
    for (const Case& c : cases) ExpectSame(AreaAverageReduce, ReferenceAreaAverage, c, random, cases.size() % 2);
}

TEST(ScalerEquivalence, SpansTooLongForOneThirtyTwoBitSum) {
    // 259 rows of spans over 32768 pixels: the 32-bit lanes must be emptied part-way.
    std::mt19937 random(15);
    for (const Case& c : {Case{66000, 259, 2, 1}, Case{66001, 259, 2, 1}})
        ExpectSame(AreaAverageReduce, ReferenceAreaAverage, c, random, false);
}

TEST(ScalerEquivalence, BilinearInEveryDirection) {
    std::mt19937 random(12);
    std::vector<Case> cases = RandomCases(random, 400, 60);
    for (const Case& c : awkward) cases.push_back({c.tw, c.th, c.sw, c.sh}); // the same ratios enlarged
    for (const Case& c : cases) ExpectSame(BilinearScale, ReferenceBilinear, c, random, true);
}

TEST(ScalerEquivalence, ResampleChoosesLikeTheReference) {
    std::mt19937 random(13);
    std::vector<Case> cases = RandomCases(random, 300, 50);
    cases.insert(cases.end(), awkward.begin(), awkward.end());
    for (const Case& c : cases) {
        ExpectSame(Resample, ReferenceResample, c, random, false);
        ExpectSame(Resample, ReferenceResample, c, random, true);
    }
}

TEST(ScalerEquivalence, UniformImagesOfAwkwardRatios) {
    // Where every pixel is equal the coverage weights alone decide the result.
    std::mt19937 random(14);
    for (const Case& c : awkward)
        for (int value : {1, 128, 255}) {
            Image source(c.sw, c.sh);
            std::fill(source.bytes.begin(), source.bytes.end(), static_cast<std::uint8_t>(value));
            Image ours(c.tw, c.th), theirs(c.tw, c.th);
            AreaAverageReduce(ours.view(), source.view());
            ReferenceAreaAverage(theirs, source);
            ASSERT_EQ(ours.pixels(), theirs.pixels()) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
        }
}

} // namespace
} // namespace wk::qzic::test
