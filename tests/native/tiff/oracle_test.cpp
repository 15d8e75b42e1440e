// Pixel agreement with libtiff's TIFFReadRGBAImage on files written by tiffcp, ImageMagick and
// Pillow. Where this decoder knowingly differs from libtiff the test names the rule it checks.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

namespace fs = std::filesystem;

fs::path Corpus() {
    static const fs::path dir = [] {
        const std::string command = std::string("/usr/bin/python3 ") + QZIC_TIFF_CORPUS_SCRIPT + " " + QZIC_TIFF_CORPUS_DIR;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "corpus generation failed: " << command;
        return fs::path(QZIC_TIFF_CORPUS_DIR);
    }();
    return dir;
}

std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".tif") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle Open(const fs::path& p) {
    TIFFSetWarningHandler(nullptr);
    return TiffHandle(TIFFOpen(p.c_str(), "r"));
}

// libtiff's own rendering, top row first, as RGB bytes.
std::vector<std::uint8_t> LibtiffRgb(const fs::path& p, std::uint32_t& w, std::uint32_t& h) {
    TiffHandle tif = Open(p);
    if (!tif) return {};
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> rgba(std::size_t{w} * h);
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) return {};
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t px : rgba) {
        rgb.push_back(static_cast<std::uint8_t>(TIFFGetR(px)));
        rgb.push_back(static_cast<std::uint8_t>(TIFFGetG(px)));
        rgb.push_back(static_cast<std::uint8_t>(TIFFGetB(px)));
    }
    return rgb;
}

// The first three samples of every pixel of an 8-bit contiguous image, as libtiff reads them.
std::vector<std::uint8_t> LibtiffColourSamples(const fs::path& p, std::uint32_t& w, std::uint32_t& h) {
    TiffHandle tif = Open(p);
    if (!tif) return {};
    std::uint16_t spp = 1;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    std::vector<std::uint8_t> line(TIFFScanlineSize(tif.get()));
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif.get(), line.data(), y) < 0) return {};
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb.push_back(line[x * spp + (spp >= 3 ? c : 0)]);
    }
    return rgb;
}

using Reference = std::vector<std::uint8_t> (*)(const fs::path&, std::uint32_t&, std::uint32_t&);

// Decodes every file of the directory and compares it with the reference, channel by channel.
void CompareDirectory(const fs::path& dir, Reference reference, int tolerance) {
    const auto files = Files(dir);
    ASSERT_FALSE(files.empty()) << dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::uint32_t w = 0, h = 0;
        const auto expected = reference(file, w, h);
        auto bytes = ReadAll(file);
        const Decoded ours = Decode(bytes);
        if (expected.empty() || ours.result != Result::Ok || ours.info.width != w || ours.info.height != h) {
            ADD_FAILURE() << "libtiff read " << !expected.empty() << ", result " << static_cast<unsigned>(ours.result)
                          << ", size " << ours.info.width << "x" << ours.info.height << " for " << w << "x" << h;
            continue;
        }
        int worst = 0;
        std::size_t mismatches = 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const auto rgb = ours.Rgb(x, y);
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(rgb[c] - expected[(std::size_t{y} * w + x) * 3 + c]);
                    worst = std::max(worst, d);
                    mismatches += d > tolerance;
                }
            }
        EXPECT_LE(worst, tolerance) << mismatches << " channel values differ";
        // Decoding the whole raw image before converting gives the same raster.
        auto again = ReadAll(file);
        Limits whole;
        whole.streamRows = false;
        EXPECT_EQ(Decode(again, whole).bgr, ours.bgr) << "streamed and whole-image decoding differ";
        // Row padding is part of the raster and must be cleared.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::size_t i = std::size_t{w} * 3; i < ours.stride; ++i) EXPECT_EQ(ours.bgr[y * ours.stride + i], 0);
    }
}

TEST(TiffOracle, TiffcpEveryCompressionBothByteOrdersStripSizesAndFillOrders) {
    CompareDirectory(Corpus() / "exact" / "tiffcp", LibtiffRgb, 0);
}

TEST(TiffOracle, ImageMagickPaletteGreyMinIsWhiteAndCmyk) {
    CompareDirectory(Corpus() / "exact" / "magick", LibtiffRgb, 0);
}

TEST(TiffOracle, PillowModifiedHuffmanAndFax) {
    CompareDirectory(Corpus() / "exact" / "pillow", LibtiffRgb, 0);
}

// 16-bit colour is scaled v * 255 / 65535 rounded to nearest, libtiff rounds the same way up to 1.
TEST(TiffOracle, SixteenBitRgbScalesFullRangeWithinOne) {
    CompareDirectory(Corpus() / "within1", LibtiffRgb, 1);
}

// Differs from libtiff on purpose: extra samples such as alpha are skipped, not composited,
// so the colour equals the stored samples.
TEST(TiffOracle, ExtraSamplesAreSkippedNotComposited) {
    CompareDirectory(Corpus() / "extra-samples", LibtiffColourSamples, 0);
}

} // namespace
} // namespace wk::qzic::tiff::test
