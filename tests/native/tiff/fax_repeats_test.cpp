// Pages whose rows repeat the row above, as the rows of a stroke do, written by libtiff's CCITT
// encoders in every coding, strip height and fill order, and read back against libtiff. A row
// that repeats the one above is taken whole (copied, or drawn from the changing elements at the
// start of a strip), and so is its 24-bit output: these pages put repeats on strip boundaries,
// after blank rows, after rows of many runs and at the page's first row.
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
using Picture = std::vector<std::string>; // '#' black, '.' white

// Bands of repeated rows, each band drawn from a pattern and repeated 1 to 11 times, so that
// the band edges fall on every row of a strip.
//   - bars: vertical strokes of several widths, as text strokes are;
//   - comb: a black pixel in every three (every other one makes libtiff's one-dimensional
//     decoder overflow its run buffer at a width of 256);
//   - edges: black against the left or the right edge, and a row black all across;
//   - blank rows between bands.
Picture Strokes(std::uint32_t width, std::uint32_t height) {
    const auto bars = [&](std::uint32_t shift) {
        std::string r(width, '.');
        for (std::uint32_t x = shift % 7; x < width; x += 9 + shift % 5)
            for (std::uint32_t k = 0; k < 1 + shift % 4 && x + k < width; ++k) r[x + k] = '#';
        return r;
    };
    const auto comb = [&] {
        std::string r(width, '.');
        for (std::uint32_t x = 0; x < width; x += 3) r[x] = '#';
        return r;
    };
    const auto edges = [&](int which) {
        std::string r(width, which == 2 ? '#' : '.');
        for (std::uint32_t x = 0; x < width / 3; ++x) r[which == 0 ? x : width - 1 - x] = '#';
        return r;
    };
    Picture page;
    for (std::uint32_t band = 0; page.size() < height; ++band) {
        std::string row;
        switch (band % 6) {
        case 0: row = std::string(width, '.'); break;
        case 1: case 4: row = bars(band); break;
        case 2: row = comb(); break;
        case 3: row = edges(static_cast<int>(band / 6 % 3)); break;
        default: row = bars(band * 3 + 1); break;
        }
        for (std::uint32_t k = 0; k < 1 + band % 11 && page.size() < height; ++k) page.push_back(row);
    }
    return page; // its first row, blank, repeats the white line in front of the page
}

struct Coding {
    const char* name;
    std::uint16_t compression;
    std::uint32_t group3Options;
};

fs::path TempFile(const std::string& name) { return fs::temp_directory_path() / ("qzic-repeats-" + name + ".tif"); }

// libtiff's encoding of the page, WhiteIsZero.
std::vector<std::uint8_t> Encode(const Picture& page, const Coding& coding, std::uint32_t rowsPerStrip,
                                 std::uint16_t fillOrder, const std::string& name) {
    const fs::path path = TempFile(name);
    const auto width = static_cast<std::uint32_t>(page[0].size());
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (t == nullptr) return {};
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.size()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, coding.compression);
        TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
        if (coding.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, coding.group3Options);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        std::vector<std::uint8_t> bits((width + 7) / 8);
        for (std::uint32_t y = 0; y < page.size(); ++y) {
            std::fill(bits.begin(), bits.end(), 0);
            for (std::uint32_t x = 0; x < width; ++x)
                if (page[y][x] == '#') bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            TIFFWriteScanline(t, bits.data(), y, 0);
        }
        TIFFClose(t);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return file;
}

// libtiff's reading of the same file, row by row.
Picture Libtiff(const std::vector<std::uint8_t>& file, const std::string& name) {
    const fs::path path = TempFile(name + "-read");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    Picture rows;
    if (TIFF* t = TIFFOpen(path.c_str(), "r")) {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(TIFFScanlineSize(t)));
        for (std::uint32_t y = 0; y < h && TIFFReadScanline(t, bits.data(), y, 0) == 1; ++y) {
            std::string row;
            for (std::uint32_t x = 0; x < w; ++x) row += (bits[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
            rows.push_back(row);
        }
        TIFFClose(t);
    }
    fs::remove(path);
    return rows;
}

TEST(TiffFaxRepeats, RepeatedRowsReadAsLibtiffReadsThemInEveryCoding) {
    const Coding codings[] = {
        {"group4", COMPRESSION_CCITTFAX4, 0},
        {"group3-2d", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
        {"group3-2d-fill", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS},
        {"group3-1d", COMPRESSION_CCITTFAX3, 0},
        {"modified-huffman", COMPRESSION_CCITTRLE, 0},
    };
    // A width whose rows end inside a byte, and one of whole 64-pixel words (the 24-bit
    // conversion takes runs of 64 of one colour as blocks).
    for (const std::uint32_t width : {203u, 256u}) {
        const Picture page = Strokes(width, 157);
        for (const Coding& coding : codings)
            for (const std::uint32_t rowsPerStrip : {1u, 5u, 64u, 157u})
                for (const std::uint16_t fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
                    const std::string name = std::string(coding.name) + "-" + std::to_string(width) + "-" +
                                             std::to_string(rowsPerStrip) + "-" + std::to_string(fillOrder);
                    SCOPED_TRACE(name);
                    std::vector<std::uint8_t> file = Encode(page, coding, rowsPerStrip, fillOrder, name);
                    ASSERT_FALSE(file.empty());
                    ASSERT_EQ(Libtiff(file, name), page) << "libtiff's own round trip";
                    const Decoded d = Decode(file); // checks the banded decode against it as well
                    ASSERT_EQ(d.result, Result::Ok);
                    ASSERT_EQ(d.info.height, page.size());
                    for (std::uint32_t y = 0; y < d.info.height; ++y) ASSERT_EQ(d.Row(y), page[y]) << "row " << y;
                }
    }
}

} // namespace
} // namespace wk::qzic::tiff::test
