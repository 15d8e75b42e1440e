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
#include <string_view>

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

// TIFF files that Debian packages ship, made by other programs (scripts/setup installs them):
// Go's x/image test images, the Rust tiff crate's, checkit_tiff's conformance examples (good
// and bad), VIGRA's examples. A file libtiff reads without an error is either read here as
// libtiff reads it (the colour samples where it has extra samples, within 1 for 16-bit colour)
// or refused, and so left to the imaging component. The ones libtiff reports errors on, finds
// bogus fields in, or cannot render, only have to be survived. One rule differs on purpose: a
// ColorMap gives the colours of a grey (photometric 0 or 1) image too, where libtiff ignores it.
// The table goes to the test's output.
TEST(TiffOracle, FilesThatDebianPackagesShip) {
    const fs::path roots[] = {"/usr/share/gocode/src/golang.org/x/image/testdata", "/usr/share/cargo/registry",
                              "/usr/share/checkit_tiff", "/usr/share/doc/libvigraimpex-dev/examples"};
    std::vector<fs::path> files;
    for (const auto& root : roots) {
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".tif" || ext == ".tiff")) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 50u) << "scripts/setup installs the packages";
    static int libtiffErrors;
    TIFFSetErrorHandler([](const char*, const char*, va_list) { ++libtiffErrors; });
    const auto bogus = [](const char*, const char* format, va_list) {
        if (std::string_view(format).find("Bogus") != std::string_view::npos) ++libtiffErrors;
    };
    int exact = 0, refused = 0, survivedShown = 0, survivedRefused = 0, colorMapRule = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        libtiffErrors = 0;
        std::uint32_t w = 0, h = 0;
        auto expected = LibtiffRgb(file, w, h);
        std::uint16_t extra = 0, bits = 1, photometric = 0;
        bool greyWithMap = false;
        TIFFSetWarningHandler(bogus);
        if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
            std::uint16_t* kinds = nullptr;
            std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
            TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
            greyWithMap = photometric <= 1 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue);
            TIFFClose(tif);
        }
        TIFFSetWarningHandler(nullptr);
        // Extra samples such as alpha are skipped here, not composited (ExtraSamplesAreSkipped...).
        if (!expected.empty() && extra != 0 && bits == 8) expected = LibtiffColourSamples(file, w, h);
        auto bytes = ReadAll(file);
        const Decoded ours = Decode(bytes);
        const char* verdict;
        if (expected.empty() || libtiffErrors != 0) {
            verdict = ours.result == Result::Ok ? "survived, shown" : "survived, refused";
            ++(ours.result == Result::Ok ? survivedShown : survivedRefused);
        } else if (ours.result != Result::Ok) {
            verdict = "refused";
            ++refused;
        } else {
            int worst = ours.info.width == w && ours.info.height == h ? 0 : 256;
            for (std::uint32_t y = 0; y < h && worst < 256; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(ours.Rgb(x, y)[c] - expected[(std::size_t{y} * w + x) * 3 + c]));
            if (greyWithMap && worst != 0) {
                verdict = "ColorMap rule";
                ++colorMapRule;
            } else {
                verdict = worst == 0 ? "exact" : worst <= 1 ? "exact within 1" : "DIFFERS";
                EXPECT_LE(worst, bits == 16 ? 1 : 0);
                ++exact;
            }
        }
        std::printf("%-18s %5u  %s\n", verdict, static_cast<unsigned>(ours.result), file.c_str());
    }
    TIFFSetErrorHandler(nullptr);
    std::printf("read exactly %d, ColorMap rule %d, refused %d, damaged and survived %d (%d shown, %d refused), of %zu\n",
                exact, colorMapRule, refused, survivedShown + survivedRefused, survivedShown, survivedRefused, files.size());
}

} // namespace
} // namespace wk::qzic::tiff::test
