// The PNG writer's deflate stream against zlib's inflate, on data of every kind a bitmap has:
// nothing, noise, long runs, repeated rows, and a photograph-like gradient.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "formats/emfsvg/png_encoder.h"

namespace wk::qzic::emfsvg {
namespace {

// Room for one byte more than expected lets a stream that inflates one byte too long come back
// with that byte, so the caller's comparison fails. A longer excess makes uncompress report an
// error. It also gives a non-empty buffer when size is 0. length goes in as the capacity and comes
// out as the number of bytes produced.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& z, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, z.data(), static_cast<uLong>(z.size())), Z_OK);
    out.resize(length);
    return out;
}

TEST(Png, DeflateStreamsInflateToTheirInput) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    std::vector<std::uint8_t> noise(70000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    inputs.push_back(noise);
    inputs.push_back(std::vector<std::uint8_t>(300000, 0xFF)); // matches of every length, far distances
    // Rows 1 and 2 of each three are identical, so matches lie 1001 bytes back, while row 0
    // changes with r.
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < 200; ++r)
        for (int x = 0; x < 1001; ++x) rows.push_back(static_cast<std::uint8_t>(r % 3 ? x * 7 : x ^ r));
    inputs.push_back(rows);
    std::vector<std::uint8_t> gradient;
    // i / 391 climbs from 0 to 255 over the 100000 bytes. Near the end the added 0 to 3 can wrap,
    // as 255 + 3 gives 2.
    for (int i = 0; i < 100000; ++i) gradient.push_back(static_cast<std::uint8_t>(i / 391 + (random() & 3)));
    inputs.push_back(gradient);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        const std::vector<std::uint8_t> z = ZlibCompress(input);
        EXPECT_EQ(Inflate(z, input.size()), input);
    }
    // A deflate match covers at most 258 bytes, so 300000 equal bytes need about 1163 matches.
    // Even with the fixed codes, at 13 bits a match, that is about 1890 bytes.
    EXPECT_LT(ZlibCompress(inputs[3]).size(), 2000u) << "a flat area compresses";
}

TEST(Png, ImageRoundTripsThroughZlib) {
    // The third pixel has alpha 0 but a colour, which must survive: 7, 8, 9 is expected back
    // unchanged.
    RgbaImage image{3, 2, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 128, 13, 14, 15, 1, 16, 17, 18, 2}};
    const std::vector<std::uint8_t> png = EncodePng(image);
    ASSERT_GT(png.size(), 8u + 25 + 12);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    // IDAT follows the 25-byte IHDR chunk.
    const std::size_t at = 8 + 25;
    // The big-endian chunk length counts the data alone, without the type or the CRC, so the data
    // runs from at + 8 for length bytes.
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
    ASSERT_EQ(std::string(png.begin() + at + 4, png.begin() + at + 8), "IDAT");
    const std::vector<std::uint8_t> z(png.begin() + at + 8, png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    // Each row is a filter byte, here 0, and 3 × 4 pixel bytes: 13 a row, 26 in all.
    const std::vector<std::uint8_t> raw = Inflate(z, 2 * (1 + 12));
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0, 0, 10, 11, 12, 128, 13, 14, 15, 1, 16, 17, 18, 2}));
}

} // namespace
} // namespace wk::qzic::emfsvg
