// Every page of multi-page files that tiffcp joins, against libtiff's rendering of the same
// directory; and the walk of the IFD chain on chains that loop or leave the file.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/tiff/tiff_pages.h"
#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

namespace fs = std::filesystem;

// Beside the oracle corpus, which make_corpus.py moves into place whole.
fs::path WorkDir() {
    const fs::path dir = fs::path(QZIC_TIFF_CORPUS_DIR).concat("-pages");
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A bilevel page (WhiteIsZero) of w × h with a diagonal band that moves with `seed`.
std::vector<std::uint8_t> Bilevel(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    const std::uint32_t rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> bits(std::size_t{rowBytes} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if ((x + y + seed * 7) % 23 < 5 + seed) bits[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
    TiffBuilder b;
    b.Image(w, h, 1, 1, 0).Rational(282, 200, 1).Rational(283, 200, 1).Short(296, 2).Strip(bits);
    return b.Build();
}

// An RGB page of w × h whose colours depend on `seed`; NewSubfileType `subfile` when not 0.
std::vector<std::uint8_t> Rgb(std::uint32_t w, std::uint32_t h, std::uint32_t seed, std::uint32_t subfile = 0) {
    std::vector<std::uint8_t> samples;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            samples.push_back(static_cast<std::uint8_t>(x * 9 + seed * 40));
            samples.push_back(static_cast<std::uint8_t>(y * 13 + seed));
            samples.push_back(static_cast<std::uint8_t>((x ^ y) + seed * 90));
        }
    TiffBuilder b;
    if (subfile != 0) b.Long(254, subfile);
    b.Image(w, h, 8, 1, 2).Short(277, 3).Tag(258, kShort, {8, 8, 8}).Strip(samples);
    return b.Build();
}

// Joins the pages with tiffcp, compressed as `compression` asks.
fs::path Join(const std::string& name, const std::string& compression, const std::vector<std::vector<std::uint8_t>>& pages) {
    const fs::path dir = WorkDir();
    std::string command = "/usr/bin/tiffcp -c " + compression;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const fs::path part = dir / (name + "-part" + std::to_string(i) + ".tif");
        Write(part, pages[i]);
        command += " " + part.string();
    }
    const fs::path out = dir / (name + ".tif");
    command += " " + out.string();
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    return out;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle Open(const fs::path& p) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return TiffHandle(TIFFOpen(p.c_str(), "r"));
}

// libtiff's rendering of directory `index`, top row first, as RGB.
std::vector<std::uint8_t> LibtiffPage(const fs::path& p, std::uint32_t index, std::uint32_t& w, std::uint32_t& h) {
    TiffHandle tif = Open(p);
    if (!tif || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index))) return {};
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> rgba(std::size_t{w} * h);
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) return {};
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t px : rgba)
        for (std::uint32_t c : {TIFFGetR(px), TIFFGetG(px), TIFFGetB(px)}) rgb.push_back(static_cast<std::uint8_t>(c));
    return rgb;
}

// The offset of the next-IFD field of the file's last directory, as libtiff finds it.
std::uint64_t LastNextField(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    TiffHandle tif = Open(p);
    const tdir_t last = TIFFNumberOfDirectories(tif.get()) - 1;
    TIFFSetDirectory(tif.get(), last);
    const std::uint64_t ifd = TIFFCurrentDirOffset(tif.get());
    const std::uint64_t entries = bytes[ifd] | bytes[ifd + 1] << 8; // tiffcp writes the host's order
    return ifd + 2 + entries * 12;
}

void Store32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Each listed page decodes as libtiff renders that directory, exactly; the sizes are `sizes`.
void ExpectPagesAsLibtiff(const fs::path& file, std::vector<std::uint8_t> bytes,
                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
    const std::vector<TiffPage> pages = ListPages(bytes);
    ASSERT_EQ(pages.size(), sizes.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        std::uint32_t w = 0, h = 0;
        const auto expected = LibtiffPage(file, pages[i].ifdIndex, w, h);
        ASSERT_FALSE(expected.empty());
        Limits limits;
        limits.ifdOffset = pages[i].ifdOffset;
        const Decoded ours = Decode(bytes, limits);
        ASSERT_EQ(ours.result, Result::Ok);
        ASSERT_EQ(ours.info.width, sizes[i].first);
        ASSERT_EQ(ours.info.height, sizes[i].second);
        ASSERT_EQ(w, ours.info.width);
        ASSERT_EQ(h, ours.info.height);
        std::size_t differing = 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) differing += ours.Rgb(x, y)[c] != expected[(std::size_t{y} * w + x) * 3 + c];
        EXPECT_EQ(differing, 0u);
    }
}

TEST(TiffPages, AG4FaxOfFourPagesDecodesPageByPageAsLibtiff) {
    const fs::path file = Join("fax", "g4", {Bilevel(173, 60, 0), Bilevel(173, 60, 1), Bilevel(173, 60, 2), Bilevel(173, 60, 3)});
    ExpectPagesAsLibtiff(file, ReadAll(file), {{173, 60}, {173, 60}, {173, 60}, {173, 60}});
}

TEST(TiffPages, LzwRgbPagesOfDifferentSizes) {
    const fs::path file = Join("lzw-sizes", "lzw", {Rgb(31, 17, 0), Rgb(64, 5, 1), Rgb(7, 40, 2)});
    ExpectPagesAsLibtiff(file, ReadAll(file), {{31, 17}, {64, 5}, {7, 40}});
}

TEST(TiffPages, AThumbnailSubfileIsNoPageButKeepsTheFramesNumbering) {
    const fs::path file = Join("thumb", "lzw", {Rgb(40, 30, 0), Rgb(10, 8, 1, 1), Rgb(40, 30, 2)});
    const auto bytes = ReadAll(file);
    const auto pages = ListPages(bytes);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].ifdIndex, 0u);
    EXPECT_EQ(pages[1].ifdIndex, 2u); // the IFD the imaging component calls frame 2
    ExpectPagesAsLibtiff(file, bytes, {{40, 30}, {40, 30}});
}

TEST(TiffPages, AChainThatLoopsOrLeavesTheFileEndsThere) {
    const fs::path joined = Join("chain", "lzw", {Rgb(9, 9, 0), Rgb(12, 4, 1), Rgb(5, 11, 2)});
    const auto original = ReadAll(joined);
    const std::uint64_t next = LastNextField(joined, original);
    struct Case {
        const char* name;
        std::uint32_t nextOffset;
    };
    const std::uint32_t firstIfd = original[4] | original[5] << 8 | original[6] << 16 | original[7] << 24;
    for (const Case c : {Case{"loop", firstIfd}, Case{"outside", static_cast<std::uint32_t>(original.size() + 64)},
                         Case{"into the last bytes", static_cast<std::uint32_t>(original.size() - 3)}}) {
        SCOPED_TRACE(c.name);
        auto bytes = original;
        Store32(bytes, next, c.nextOffset);
        const fs::path file = WorkDir() / (std::string("chain-") + c.name + ".tif");
        Write(file, bytes);
        ExpectPagesAsLibtiff(file, bytes, {{9, 9}, {12, 4}, {5, 11}});
    }
}

TEST(TiffPages, TheWalkIsBoundedAndRefusesWhatIsNoTiff) {
    TiffBuilder b;
    b.Image(2, 2, 8, 1, 1).Strip({1, 2, 3, 4}).NextIfd().Image(2, 2, 8, 1, 1).Strip({5, 6, 7, 8});
    const auto two = b.Build();
    EXPECT_EQ(ListPages(two).size(), 2u);
    EXPECT_EQ(ListPages(two, 1).size(), 1u);
    EXPECT_TRUE(ListPages(std::vector<std::uint8_t>{'I', 'I', 42, 0, 200, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(ListPages(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}).empty());
    // A lone mask is still the file's one page: the decoder decides what to make of it.
    TiffBuilder mask;
    mask.Long(254, 4).Image(2, 2, 1, 1, 4).Strip({0, 0});
    const auto pages = ListPages(mask.Build());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].ifdIndex, 0u);
}

} // namespace
} // namespace wk::qzic::tiff::test
