// The scaler's defining examples, each worked out by hand from the coverage and fixed-point rules.
#include <gtest/gtest.h>

#include "formats/raster/area_reduce.h"
#include "formats/raster/bilinear_scale.h"
#include "tests/native/raster/test_image.h"

namespace wk::qzic::test {
namespace {

// The target gets two bytes of padding per row, so its stride differs from three times its width
// and a write past a row's end changes the sentinel. A failed padding check does not stop the
// helper: the pixels are still returned and compared.
std::vector<std::uint8_t> Resampled(const Image& source, std::int32_t width, std::int32_t height) {
    Image target(width, height, 2);
    Resample(target.view(), source.view());
    EXPECT_TRUE(target.paddingIntact());
    return target.pixels();
}

TEST(ScalerExamples, SameSizeCopiesThePixelsUnchanged) {
    std::mt19937 random(7);
    // The first element names its type so that the list's element type can be deduced; the braced
    // pairs after it convert to it.
    for (const auto& [w, h] : {std::pair{7, 5}, {1, 1}, {1, 9}, {13, 1}, {64, 3}}) {
        // Source rows carry 3 padding bytes and target rows 2, so a single block copy of the whole
        // buffer would shift every row after the first.
        const Image source = RandomImage(random, w, h, 3, false);
        EXPECT_EQ(Resampled(source, w, h), source.pixels()) << w << "x" << h;
    }
}

TEST(ScalerExamples, HalvingTakesTheTruncatedMeanOfEachBlock) {
    // Four 2 × 2 blocks; their means 63.75, 0.75, 25 and 254.75 truncate to 63, 0, 25, 254.
    const Image source = Gray(4, 4,
                              {255, 0, 1, 1,     //
                               0, 0, 1, 0,       //
                               10, 20, 255, 255, //
                               30, 40, 255, 254});
    EXPECT_EQ(Resampled(source, 2, 2), GrayPixels({63, 0, 25, 254}));
}

TEST(ScalerExamples, ThreeByThreeToTwoByTwoWeighsEdgesByHalfAndTheCentreByAQuarter) {
    // Each target pixel: (corner + 0.5 × its two edge neighbours + 0.25 × centre) / 2.25.
    const Image source = Gray(3, 3,
                              {200, 100, 50, //
                               10, 40, 0,    //
                               255, 255, 255});
    // (200 + 50 + 5 + 10) / 2.25 = 117.8; (50 + 50 + 0 + 10) / 2.25 = 48.9;
    // (255 + 5 + 127.5 + 10) / 2.25 = 176.7; (255 + 127.5 + 0 + 10) / 2.25 = 174.4.
    EXPECT_EQ(Resampled(source, 2, 2), GrayPixels({117, 48, 176, 174}));
}

// The step is (2 - 1) / (5 - 1) = 0.25, and 0.25 × 255.9 truncates to 63; then 255 × 63 >> 8 = 62.
TEST(ScalerExamples, EnlargingTwoPixelsToFiveUsesEightBitFractionsAndTheRightEdgeColumn) {
    // Fractions 0, 63, 127, 191 of 255 give 0, 62, 126, 190; the last column is copied.
    EXPECT_EQ(Resampled(Gray(2, 1, {0, 255}), 5, 1), GrayPixels({0, 62, 126, 190, 255}));
}

TEST(ScalerExamples, RedAndGreenInterpolateIndependentlyDespiteSharingOneWord) {
    // Gray gives all three channels one value, so this image is filled by hand to let green move
    // against the other two. The shift rounds down for falling values too: -255 × 63 >> 8 is -63,
    // hence 192.
    Image source(2, 1);
    const std::uint8_t left[3] = {0, 255, 0}, right[3] = {255, 0, 255};
    for (int c = 0; c < 3; ++c) {
        source.at(0, 0, c) = left[c];
        source.at(1, 0, c) = right[c];
    }
    // blue and red rise 0, 62, 126, 190, 255; green falls by the same fractions from 255.
    EXPECT_EQ(Resampled(source, 5, 1),
              (std::vector<std::uint8_t>{0, 255, 0, 62, 192, 62, 126, 128, 126, 190, 64, 190, 255, 0, 255}));
}

TEST(ScalerExamples, WidthOneAveragesEachRowThenInterpolatesOnlyDownwards) {
    // Rows average to 25 and 100.25 (→ 100); rows at 0, 0.5 (fraction 127), 1 give
    // 25, 25 + (75 × 127 >> 8) = 62, and 100.
    const Image source = Gray(4, 2, {10, 20, 30, 40, 100, 100, 100, 101});
    EXPECT_EQ(Resampled(source, 1, 3), GrayPixels({25, 62, 100}));
}

TEST(ScalerExamples, NarrowerButTallerIsAreaReducedAcrossFirstThenInterpolated) {
    // 3 × 2 → 2 × 2 by coverage 1 and 0.5: (30 + 30) / 1.5 = 40, (30 + 90) / 1.5 = 80,
    // (0 + 75) / 1.5 = 50, (75 + 255) / 1.5 = 220; then rows at fractions 0, 85, 170 and row 1.
    const Image source = Gray(3, 2, {30, 60, 90, 0, 150, 255});
    // The second column runs from 80 to 220: 140 × 85 >> 8 = 46 gives 126, and 140 × 170 >> 8 = 92
    // gives 172. Interpolating before reducing would truncate at other points and could change
    // these bytes.
    EXPECT_EQ(Resampled(source, 2, 4), GrayPixels({40, 80, 43, 126, 46, 172, 50, 220}));
}

TEST(ScalerExamples, ReductionNeedsATargetNoLargerThanTheSource) {
    const Image source = Gray(2, 2, {9, 9, 9, 9});
    for (const auto& [w, h] : {std::pair{3, 1}, {1, 3}, {0, 1}, {1, 0}}) {
        // The buffer holds 3 × 3 pixels, more than any of the refused sizes, so a stray write
        // would land in owned memory and show up among the 27 zero bytes.
        Image buffer(3, 3);
        RasterView target = buffer.view();
        target.width = w;
        target.height = h;
        AreaAverageReduce(target, source.view());
        EXPECT_EQ(buffer.pixels(), std::vector<std::uint8_t>(27, 0)) << w << "x" << h;
    }
}

TEST(ScalerExamples, ViewsWithoutPixelsOrWithShortRowsAreLeftAlone) {
    const Image source = Gray(2, 2, {9, 9, 9, 9});
    Image target(1, 1);
    RasterView shortRows = target.view();
    // One pixel needs 3 bytes, so a stride of 2 cannot hold even this one-pixel row.
    shortRows.stride = 2;
    ConstRasterView noPixels = source.view();
    noPixels.pixels = nullptr;
    Resample(shortRows, source.view());
    Resample(target.view(), noPixels);
    BilinearScale(target.view(), noPixels);
    // One check serves all three calls: the target starts at 0 and the source holds 9s, so a write
    // by any of them would be seen here.
    EXPECT_EQ(target.pixels(), GrayPixels({0}));
}

} // namespace
} // namespace wk::qzic::test
