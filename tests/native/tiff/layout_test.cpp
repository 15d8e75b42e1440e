// Sample layouts written by libtiff itself (both byte orders, both fill orders) and read back by
// libtiff as the reference: wide samples, bit-reversed uncompressed data, CMYK with an extra
// sample, colour models left to the imaging component, and the field types of the IFD.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

namespace fs = std::filesystem;

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct Layout {
    std::uint32_t width;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t photometric;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    std::uint16_t extraSamples = 0; // unspecified extra samples behind the colour ones
};

// One strip of one row, handed to libtiff in the host's order; libtiff swaps the samples for a
// big-endian file and reverses the bits for FillOrder 2 as it writes.
std::vector<std::uint8_t> WriteWithLibtiff(const Layout& l, bool bigEndian, std::vector<std::uint8_t> row) {
    const fs::path path = fs::temp_directory_path() /
                          ("qzic-layout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(&row)) + ".tif");
    {
        TiffHandle tif(TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl"));
        EXPECT_TRUE(tif);
        if (!tif) return {};
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
        TIFFSetField(t, TIFFTAG_FILLORDER, l.fillOrder);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
        if (l.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        if (l.extraSamples != 0) {
            std::vector<std::uint16_t> kinds(l.extraSamples, EXTRASAMPLE_UNSPECIFIED);
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, l.extraSamples, kinds.data());
        }
        EXPECT_EQ(TIFFWriteEncodedStrip(t, 0, row.data(), static_cast<tmsize_t>(row.size())),
                  static_cast<tmsize_t>(row.size()));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(path);
    return file;
}

// libtiff's reading of the row: the samples in the host's order, MSB-first bits.
std::vector<std::uint8_t> ReadWithLibtiff(const std::vector<std::uint8_t>& file) {
    const fs::path path = fs::temp_directory_path() / ("qzic-layout-read-" + std::to_string(file.size()) + "-" +
                                                       std::to_string(reinterpret_cast<std::uintptr_t>(&file)) + ".tif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::vector<std::uint8_t> line;
    {
        TIFFSetWarningHandler(nullptr);
        TiffHandle tif(TIFFOpen(path.c_str(), "r"));
        EXPECT_TRUE(tif);
        if (tif) {
            line.resize(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
            EXPECT_GE(TIFFReadScanline(tif.get(), line.data(), 0), 0);
        }
    }
    fs::remove(path);
    return line;
}

// The value of `bytes` host-order bytes at p.
std::uint64_t HostSample(const std::uint8_t* p, unsigned bytes) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i); // the host is little-endian
    return v;
}

// Samples of 24 and 64 bits: grey shows the high byte, colour scales its leading 32 bits (or all
// 24) to 0..255. A little-endian file reads exactly as its big-endian twin.
TEST(TiffLayout, WideSamplesInBothByteOrders) {
    static_assert(std::endian::native == std::endian::little);
    for (std::uint16_t bits : {24, 64}) {
        for (std::uint16_t samples : {1, 3}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(samples) + " samples");
            const unsigned bytes = bits / 8u;
            const Layout l{2, bits, samples, samples == 1 ? std::uint16_t{PHOTOMETRIC_MINISBLACK} : std::uint16_t{PHOTOMETRIC_RGB}};
            std::vector<std::uint8_t> row(std::size_t{2} * samples * bytes);
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(0x11 * (i + 1) + 7 * i * i);
            std::vector<Decoded> decodes;
            for (bool bigEndian : {false, true}) {
                auto file = WriteWithLibtiff(l, bigEndian, row);
                const auto samplesRead = ReadWithLibtiff(file);
                ASSERT_EQ(samplesRead, row) << "libtiff reads back what it wrote";
                decodes.push_back(Decode(file));
                const Decoded& d = decodes.back();
                ASSERT_EQ(d.result, Result::Ok) << bigEndian;
                for (std::uint32_t x = 0; x < 2; ++x) {
                    for (unsigned s = 0; s < samples; ++s) {
                        const std::uint64_t v = HostSample(&samplesRead[(x * samples + s) * bytes], bytes);
                        const std::uint64_t lead = bits > 32 ? v >> (bits - 32) : v;
                        const std::uint64_t full = (std::uint64_t{1} << std::min<unsigned>(bits, 32)) - 1;
                        const int expected = samples == 1 ? static_cast<int>(v >> (bits - 8))
                                                          : static_cast<int>((lead * 255 + full / 2) / full);
                        EXPECT_EQ(d.Rgb(x, 0)[samples == 1 ? 0 : s], expected) << "pixel " << x << " sample " << s;
                    }
                }
            }
            EXPECT_EQ(decodes[0].bgr, decodes[1].bgr);
        }
    }
}

// FillOrder 2 on uncompressed data: libtiff writes each byte bit-reversed and reads it back in
// order, at every depth. The file differs from its FillOrder 1 twin, the picture does not.
TEST(TiffLayout, FillOrderTwoOnUncompressedData) {
    for (std::uint16_t bits : {1, 2, 4, 8, 16}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (bigEndian ? " bits, big-endian" : " bits, little-endian"));
            const std::uint32_t width = 64 / bits;
            const std::vector<std::uint8_t> row = {0x01, 0x83, 0x4C, 0xF0, 0x27, 0x9A, 0x65, 0xDE};
            Layout l{width, bits, 1, PHOTOMETRIC_MINISBLACK};
            auto msbFirst = WriteWithLibtiff(l, bigEndian, row);
            l.fillOrder = FILLORDER_LSB2MSB;
            auto lsbFirst = WriteWithLibtiff(l, bigEndian, row);
            ASSERT_EQ(ReadWithLibtiff(lsbFirst), row);
            ASSERT_NE(msbFirst, lsbFirst);
            const Decoded expected = Decode(msbFirst);
            const Decoded d = Decode(lsbFirst);
            ASSERT_EQ(expected.result, Result::Ok);
            ASSERT_EQ(d.result, Result::Ok);
            EXPECT_EQ(d.bgr, expected.bgr);
        }
    }
}

// Separated 8-bit CMYK, with and without an extra sample: libtiff's rule
// red = (255 - C) x (255 - K) / 255 either way, as TIFFReadRGBAImage computes it.
TEST(TiffLayout, CmykWithAnExtraSampleTakesTheEightBitRule) {
    const std::vector<std::uint8_t> inks = {0, 0, 0, 0, 200, 100, 50, 30, 255, 1, 128, 254, 17, 93, 201, 77};
    for (std::uint16_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        std::vector<std::uint8_t> row;
        for (std::size_t p = 0; p < 4; ++p) {
            row.insert(row.end(), inks.begin() + static_cast<std::ptrdiff_t>(4 * p), inks.begin() + static_cast<std::ptrdiff_t>(4 * p + 4));
            if (extra) row.push_back(static_cast<std::uint8_t>(40 * p + 9));
        }
        const Layout l{4, 8, static_cast<std::uint16_t>(4 + extra), PHOTOMETRIC_SEPARATED, FILLORDER_MSB2LSB, extra};
        auto file = WriteWithLibtiff(l, false, row);
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result, Result::Ok);
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint8_t* ink = &inks[4 * x];
            const unsigned k = 255u - ink[3];
            for (int c = 0; c < 3; ++c) EXPECT_EQ(d.Rgb(x, 0)[c], static_cast<int>((255u - ink[c]) * k / 255)) << x;
        }
    }
}

// YCbCr and CIELab samples are no RGB: the file is refused, so that the imaging component,
// which converts them, shows it.
TEST(TiffLayout, YCbCrAndCieLabWrittenByLibtiffAreRefused) {
    for (std::uint16_t photometric : {PHOTOMETRIC_YCBCR, PHOTOMETRIC_CIELAB}) {
        SCOPED_TRACE(photometric);
        auto file = WriteWithLibtiff({2, 8, 3, photometric}, false, {128, 128, 128, 40, 90, 200});
        EXPECT_EQ(Decode(file).result, Result::Malformed);
    }
}

// An RGB file that lists BitsPerSample 8, 8, 8, 1: only the first SamplesPerPixel values count,
// as libtiff reads them, so the pixels are 24 bits and the second row starts at byte 9 (not 10).
// libtiff's own rendering is the reference.
TEST(TiffLayout, BitsPerSampleBeyondSamplesPerPixelAreIgnored) {
    for (bool bigEndian : {false, true}) {
        TiffBuilder b(bigEndian);
        b.Image(3, 2, 8, 1, 2).Tag(258, kShort, {8, 8, 8, 1}).Short(277, 3)
            .Strip({10, 20, 30, 40, 50, 60, 70, 80, 90, 11, 21, 31, 41, 51, 61, 71, 81, 91});
        auto file = b.Build();
        const fs::path path = fs::temp_directory_path() / ("qzic-bps-" + std::to_string(bigEndian) + ".tif");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::uint32_t rgba[6] = {};
        {
            TIFFSetWarningHandler(nullptr);
            TiffHandle tif(TIFFOpen(path.c_str(), "r"));
            ASSERT_TRUE(tif);
            ASSERT_TRUE(TIFFReadRGBAImageOriented(tif.get(), 3, 2, rgba, ORIENTATION_TOPLEFT, 0));
        }
        fs::remove(path);
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result, Result::Ok);
        for (std::uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(d.Rgb(i % 3, i / 3), (std::array<int, 3>{static_cast<int>(TIFFGetR(rgba[i])), static_cast<int>(TIFFGetG(rgba[i])),
                                                               static_cast<int>(TIFFGetB(rgba[i]))}))
                << i;
    }
}

} // namespace
} // namespace wk::qzic::tiff::test
