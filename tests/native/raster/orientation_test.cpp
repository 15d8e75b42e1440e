// Each Exif orientation of one 3 × 2 picture, stored as the tag says (Exif 2.32, 4.6.4 A, tag 274),
// turned upright. Letters stand for pixels.
#include <gtest/gtest.h>

#include "formats/raster/orientation.h"

#include <string>
#include <vector>

namespace wk::qzic {
namespace {

// Rows separated by '/', one letter a pixel of colour (letter, letter + 1, letter + 2).
struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes; // rows padded to 4 bytes

    explicit Picture(const std::string& rows) {
        std::vector<std::string> lines(1);
        for (char c : rows) {
            if (c == '/') lines.emplace_back();
            else lines.back().push_back(c);
        }
        width = static_cast<std::int32_t>(lines[0].size());
        height = static_cast<std::int32_t>(lines.size());
        bytes.assign(static_cast<std::size_t>(Stride() * height), 0xEE);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) bytes[y * Stride() + x * 3 + k] = static_cast<std::uint8_t>(lines[y][x] + k);
    }
    Picture(std::int32_t w, std::int32_t h) : width(w), height(h), bytes(static_cast<std::size_t>(Stride() * h), 0xEE) {}
    std::ptrdiff_t Stride() const { return (width * 3 + 3) & ~3; }
    RasterView view() { return {bytes.data(), width, height, Stride()}; }
    std::string Text() const {
        std::string text;
        for (std::int32_t y = 0; y < height; ++y) {
            if (y) text += '/';
            for (std::int32_t x = 0; x < width; ++x) text += static_cast<char>(bytes[y * Stride() + x * 3]);
        }
        return text;
    }
};

struct Case {
    std::uint16_t orientation;
    const char* stored;
};

TEST(Orientation, EveryValueTurnsItsStoredPictureUpright) {
    const Case cases[] = {
        {1, "ABC/DEF"},        // upright
        {2, "CBA/FED"},        // mirrored left to right
        {3, "FED/CBA"},        // turned by 180 degrees
        {4, "DEF/ABC"},        // mirrored top to bottom
        {5, "AD/BE/CF"},       // mirrored along the main diagonal
        {6, "CF/BE/AD"},       // to be turned 90 degrees clockwise
        {7, "FC/EB/DA"},       // mirrored along the other diagonal
        {8, "DA/EB/FC"},       // to be turned 90 degrees anticlockwise
        {0, "ABC/DEF"},        // no tag: as stored
        {9, "ABC/DEF"},        // not an orientation: as stored
    };
    for (const Case& c : cases) {
        Picture stored(c.stored);
        const PixelSize size = UprightSize({stored.width, stored.height}, c.orientation);
        ASSERT_EQ(size, (PixelSize{3, 2})) << c.orientation;
        EXPECT_EQ(SwapsAxes(c.orientation), stored.width == 2) << c.orientation;
        Picture upright(size.width, size.height);
        ASSERT_TRUE(OrientPixels(stored.view(), upright.view(), c.orientation)) << c.orientation;
        EXPECT_EQ(upright.Text(), "ABC/DEF") << "orientation " << c.orientation;
        // Row padding stays untouched.
        EXPECT_EQ(upright.bytes[9], 0xEE);
    }
}

TEST(Orientation, RefusesATargetOfTheWrongSize) {
    Picture stored("CF/BE/AD");
    Picture wrong(2, 3);
    EXPECT_FALSE(OrientPixels(stored.view(), wrong.view(), 6));
    EXPECT_EQ(wrong.bytes, Picture(2, 3).bytes);
    Picture upright(3, 2);
    EXPECT_FALSE(OrientPixels({nullptr, 2, 3, 8}, upright.view(), 6));
}

} // namespace
} // namespace wk::qzic
