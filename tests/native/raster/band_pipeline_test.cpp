// The scaler fed from a second thread while the producer makes the next band: the same pixels as
// the whole-source resample, whether the bands are copied from the producer's own buffer (spoilt
// as soon as it is handed on) or written straight into the pipeline's buffers, and a band the
// scaler refuses ends the pipeline as it ends a direct feed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "formats/raster/band_pipeline.h"
#include "formats/raster/bilinear_scale.h"
#include "tests/native/raster/test_image.h"

namespace wk::qzic::test {
namespace {

struct Case {
    int sw, sh, tw, th;
};

const Case cases[] = {
    {399, 299, 133, 100}, {2480, 360, 848, 123}, {40, 300, 90, 70}, {1500, 230, 520, 8}, {600, 40, 15, 1},
};

Image Whole(const Case& c, const Image& source) {
    Image whole(c.tw, c.th);
    EXPECT_TRUE(Resample(whole.view(), source.view()));
    return whole;
}

TEST(BandPipeline, GivesTheWholeSourcesPixelsInEveryBandHeight) {
    std::mt19937 random(31);
    for (const Case& c : cases) {
        const Image source = RandomImage(random, c.sw, c.sh, 1, false);
        const Image expected = Whole(c, source);
        for (const int height : {1, 7, 64, 100000}) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " band " << height << (inPlace ? " in place" : " copied"));
                Image target(c.tw, c.th, 2);
                BandedResample scaler(target.view(), {c.sw, c.sh});
                {
                    BandPipeline pipeline(scaler);
                    EXPECT_TRUE(pipeline.Threaded());
                    Image own(c.sw, std::min(height, c.sh), 3);
                    for (int y = 0; y < c.sh; y += height) {
                        const int rows = std::min(height, c.sh - y);
                        std::uint8_t* into = inPlace ? pipeline.NextBand(static_cast<std::size_t>(own.stride) * rows) : own.bytes.data();
                        for (int k = 0; k < rows; ++k)
                            std::copy_n(source.bytes.begin() + (y + k) * source.stride, c.sw * 3, into + k * own.stride);
                        ASSERT_TRUE(pipeline.Feed({into, c.sw, rows, own.stride}));
                        // The producer's own buffer is its own again at once.
                        if (!inPlace) std::fill(own.bytes.begin(), own.bytes.end(), std::uint8_t{0xEE});
                    }
                    EXPECT_TRUE(pipeline.Finish());
                }
                EXPECT_EQ(scaler.RowsFed(), c.sh);
                EXPECT_EQ(target.pixels(), expected.pixels());
            }
        }
    }
}

// A random source and the scaler to its target.
struct Scaling {
    Scaling(const Case& c, unsigned seed)
        : c(c), source([&] {
              std::mt19937 random(seed);
              return RandomImage(random, c.sw, c.sh, 0, false);
          }()),
          target(c.tw, c.th), scaler(target.view(), {c.sw, c.sh}) {}
    ConstRasterView Rows(int first, int count, int width) const {
        return {source.bytes.data() + first * source.stride, width, count, source.stride};
    }
    Case c;
    Image source;
    Image target;
    BandedResample scaler;
};

TEST(BandPipeline, ABandTheScalerRefusesEndsIt) {
    Scaling s({399, 299, 133, 100}, 30);
    BandPipeline pipeline(s.scaler);
    EXPECT_TRUE(pipeline.Feed(s.Rows(0, 50, s.c.sw)));
    pipeline.Feed(s.Rows(50, 10, s.c.sw - 1)); // refused on the scaler's thread, now or later
    EXPECT_FALSE(pipeline.Finish());
    EXPECT_FALSE(pipeline.Feed(s.Rows(50, 10, s.c.sw)));
    EXPECT_EQ(s.scaler.RowsFed(), 50);
}

// A pipeline dropped half-way (the decoder failed) stops its thread and leaves the scaler alone.
TEST(BandPipeline, ADecodeThatStopsHalfWayStopsTheThread) {
    Scaling s({2480, 360, 848, 123}, 29);
    {
        BandPipeline pipeline(s.scaler);
        for (int y = 0; y < 200; y += 40) ASSERT_TRUE(pipeline.Feed(s.Rows(y, 40, s.c.sw)));
    }
    EXPECT_LE(s.scaler.RowsFed(), 200);
    EXPECT_EQ(s.scaler.RowsFed() % 40, 0);
}

} // namespace
} // namespace wk::qzic::test
