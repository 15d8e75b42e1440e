// Group 4 mode transitions at every position of a row, written by an encoder of this test's
// own (ITU-T T.6 section 2.2, code words from T.4 tables 1 to 4) and checked against the
// pictures it encoded and against libtiff's reading of the same files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

namespace fs = std::filesystem;
using Picture = std::vector<std::string>; // '#' black, '.' white

// --- the encoder -----------------------------------------------------------------------------

const char* const kWhiteTerminating[64] = {
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100", "00111",
    "01000", "001000", "000011", "110100", "110101", "101010", "101011", "0100111", "0001100", "0001000",
    "0010111", "0000011", "0000100", "0101000", "0101011", "0010011", "0100100", "0011000", "00000010",
    "00000011", "00011010", "00011011", "00010010", "00010011", "00010100", "00010101", "00010110",
    "00010111", "00101000", "00101001", "00101010", "00101011", "00101100", "00101101", "00000100",
    "00000101", "00001010", "00001011", "01010010", "01010011", "01010100", "01010101", "00100100",
    "00100101", "01011000", "01011001", "01011010", "01011011", "01001010", "01001011", "00110010",
    "00110011", "00110100"};
const char* const kBlackTerminating[64] = {
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100", "0000100",
    "0000101", "0000111", "00000100", "00000111", "000011000", "0000010111", "0000011000", "0000001000",
    "00001100111", "00001101000", "00001101100", "00000110111", "00000101000", "00000010111",
    "00000011000", "000011001010", "000011001011", "000011001100", "000011001101", "000001101000",
    "000001101001", "000001101010", "000001101011", "000011010010", "000011010011", "000011010100",
    "000011010101", "000011010110", "000011010111", "000001101100", "000001101101", "000011011010",
    "000011011011", "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111", "000000111000",
    "000000100111", "000000101000", "000001011000", "000001011001", "000000101011", "000000101100",
    "000001011010", "000001100110", "000001100111"};
// Make-up codes for 64 x (i + 1), i < 27; then the extended ones, 1792 to 2560, both colours.
const char* const kWhiteMakeUp[27] = {
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101", "01101000",
    "01100111", "011001100", "011001101", "011010010", "011010011", "011010100", "011010101", "011010110",
    "011010111", "011011000", "011011001", "011011010", "011011011", "010011000", "010011001",
    "010011010", "011000", "010011011"};
const char* const kBlackMakeUp[27] = {
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011", "000000110100",
    "000000110101", "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};
const char* const kExtendedMakeUp[13] = {
    "00000001000", "00000001100", "00000001101", "000000010010", "000000010011", "000000010100", "000000010101",
    "000000010110", "000000010111", "000000011100", "000000011101", "000000011110", "000000011111"};
const char* const kVertical[7] = {"0000010", "000010", "010", "1", "011", "000011", "0000011"}; // VL3 .. VR3
constexpr const char* kPass = "0001";
constexpr const char* kHorizontal = "001";
constexpr const char* kEofb = "000000000001" "000000000001";

// A run: make-up codes of at most 2560 while 64 or more remain, then the terminating code.
std::string RunCode(std::uint32_t n, bool black) {
    std::string s;
    while (n >= 64) {
        const std::uint32_t m = std::min<std::uint32_t>(n / 64 * 64, 2560);
        s += m <= 1728 ? (black ? kBlackMakeUp : kWhiteMakeUp)[m / 64 - 1] : kExtendedMakeUp[(m - 1792) / 64];
        n -= m;
    }
    return s + (black ? kBlackTerminating : kWhiteTerminating)[n];
}

enum class Choice {
    Canonical,  // T.6: pass when b2 < a1, vertical when |a1 - b1| <= 3, else horizontal
    Horizontal, // horizontal wherever a pass is not due
};

struct Line {
    std::string pixels;
    bool Black(std::int64_t x) const { return x >= 0 && x < static_cast<std::int64_t>(pixels.size()) && pixels[x] == '#'; }
    // The first changing element right of `from` (from = -1: the imaginary white before the row),
    // of the colour `colour` when given; the width when there is none.
    std::int64_t Next(std::int64_t from, int colour = -1) const {
        const auto w = static_cast<std::int64_t>(pixels.size());
        for (std::int64_t x = from + 1; x < w; ++x)
            if (Black(x) != Black(x - 1) && (colour < 0 || Black(x) == (colour == 1))) return x;
        return w;
    }
};

// One row against the row above, as T.6 section 2.2.4 codes it.
std::string EncodeRow(const Line& ref, const Line& line, Choice choice) {
    const auto w = static_cast<std::int64_t>(line.pixels.size());
    std::string bits;
    std::int64_t a0 = -1;
    bool black = false; // colour of a0
    for (;;) {
        const std::int64_t a1 = line.Next(a0);
        const std::int64_t b1 = ref.Next(a0, black ? 0 : 1);
        const std::int64_t b2 = b1 < w ? ref.Next(b1) : w;
        if (b2 < a1) {
            bits += kPass;
            a0 = b2;
        } else if (choice == Choice::Canonical && std::abs(a1 - b1) <= 3) {
            bits += kVertical[a1 - b1 + 3];
            a0 = a1;
            black = !black;
        } else {
            const std::int64_t a2 = a1 < w ? line.Next(a1) : w;
            bits += kHorizontal + RunCode(static_cast<std::uint32_t>(a1 - std::max<std::int64_t>(a0, 0)), black) +
                    RunCode(static_cast<std::uint32_t>(a2 - a1), !black);
            a0 = a2;
        }
        if (a0 >= w) return bits;
    }
}

std::string EncodePage(const Picture& rows, Choice choice) {
    Line ref{std::string(rows.at(0).size(), '.')};
    std::string bits;
    for (const auto& r : rows) {
        const Line line{r};
        bits += EncodeRow(ref, line, choice);
        ref = line;
    }
    return bits + kEofb;
}

std::vector<std::uint8_t> Group4File(std::uint32_t width, std::uint32_t height, const std::string& bits) {
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Short(258, 1).Short(259, 4).Short(262, 0).Strip(Bits(bits));
    return b.Build();
}

// --- the references --------------------------------------------------------------------------

Picture Ours(std::vector<std::uint8_t> file, Result& result) {
    const Decoded d = Decode(file);
    result = d.result;
    Picture rows;
    for (std::uint32_t y = 0; y < d.info.height; ++y) rows.push_back(d.Row(y));
    return rows;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// libtiff's decoding of the strip; empty when libtiff reports anything, warnings included,
// unless `complaints` is given to count them.
Picture Libtiff(const std::vector<std::uint8_t>& file, int* complaintsOut = nullptr) {
    static int complaints;
    complaints = 0;
    const auto count = [](const char*, const char*, va_list) { ++complaints; };
    TIFFSetWarningHandler(count);
    TIFFSetErrorHandler(count);
    const fs::path path = fs::temp_directory_path() / ("qzic-fax-" + std::to_string(file.size()) + "-" +
                                                       std::to_string(reinterpret_cast<std::uintptr_t>(&file)) + ".tif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    Picture rows;
    {
        std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "r"));
        std::uint32_t w = 0, h = 0;
        if (tif && TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h)) {
            const std::size_t rowBytes = (w + 7) / 8;
            std::vector<std::uint8_t> raw(rowBytes * h);
            if (TIFFReadEncodedStrip(tif.get(), 0, raw.data(), static_cast<tmsize_t>(raw.size())) >= 0) {
                for (std::uint32_t y = 0; y < h; ++y) {
                    std::string row;
                    for (std::uint32_t x = 0; x < w; ++x) row += (raw[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
                    rows.push_back(row);
                }
            }
        }
    }
    fs::remove(path);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    if (complaintsOut) *complaintsOut = complaints;
    return complaints == 0 || complaintsOut ? rows : Picture{};
}

// Checks one coded page: ours and libtiff's both give the picture.
void ExpectDecodes(const Picture& picture, const std::string& bits) {
    const auto width = static_cast<std::uint32_t>(picture.at(0).size());
    const auto file = Group4File(width, static_cast<std::uint32_t>(picture.size()), bits);
    Result result;
    const Picture ours = Ours(file, result);
    ASSERT_EQ(result, Result::Ok);
    EXPECT_EQ(Libtiff(file), picture) << "libtiff";
    EXPECT_EQ(ours, picture);
}

// --- the tests -------------------------------------------------------------------------------

// The construct of a real toolkit's pages: a row that starts black is coded with empty white
// and black runs in front (H W0 B0, then H W0 B6), and the row below it begins with a pass
// whose b1 and b2 are those empty runs, at position 0. Read as T.4 alone would have it, the row
// above has one element at 0 and the pass jumps to the end of its first black run (6): the row
// below comes out shifted right by 6, and the rows under it with it. libtiff counts the empty
// runs as changing elements; so does this decoder.
TEST(TiffFaxModes, EmptyRunsOnTheRowAboveAreChangingElements) {
    const std::string kW0 = "00110101", kB0 = "0000110111";
    const std::string row0 = kHorizontal + kW0 + kB0 + kHorizontal + kW0 + "0010" + "1";  // B6, V0 to the end
    const std::string row1 = std::string(kPass) + "1" + "1" + "1";                       // pass over 0..0, V0 V0 V0
    const std::string row2 = "1" "011" "1";                                               // V0 VR1 V0: one wider
    const std::string row3 = "1" "010" "1";                                               // V0 VL1 V0: back to 6
    const Picture page = {
        "######..........",
        "######..........",
        "#######.........",
        "######..........",
    };
    ExpectDecodes(page, row0 + row1 + row2 + row3 + kEofb);
}

// A row of V0 codes only repeats the row above, unless that row has an empty run: b1 then
// skips the empty run's two elements, and two V0 codes end the row where four would repeat the
// elements. The row below starts with V0 codes too, which must not be taken for the missing two.
TEST(TiffFaxModes, VerticalZeroRowsAfterAnEmptyRunDoNotRepeatTheElements) {
    const std::string row0 = kHorizontal + RunCode(5, false) + RunCode(0, true) + kHorizontal + RunCode(4, false) +
                             RunCode(7, true); // elements 5 5 9 16
    const Picture page = {
        ".........#######",
        ".....###########",
        ".....###########",
    };
    ExpectDecodes(page, row0 + "11" + "11" + kEofb);
}

// Every ordered pair of rows of a small width, in one page per width and coding choice: each
// row follows each other row once (an Eulerian circuit over the row patterns), so pass,
// vertical and horizontal modes occur at every position, at the row start (b1 at 0, a0 the
// imaginary white element) and at the right edge (b1 the end of the row, VL from there,
// horizontal runs ending exactly at the width).
TEST(TiffFaxModes, EveryRowAfterEveryOtherRow) {
    for (std::uint32_t width = 1; width <= 6; ++width) {
        const std::uint32_t patterns = 1u << width;
        // Hierholzer's walk on the complete digraph with loops over the patterns.
        std::vector<std::uint32_t> nextEdge(patterns, 0), stack = {0}, circuit;
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            if (nextEdge[v] < patterns) {
                stack.push_back(nextEdge[v]++);
            } else {
                circuit.push_back(v);
                stack.pop_back();
            }
        }
        Picture page;
        for (auto it = circuit.rbegin(); it != circuit.rend(); ++it) {
            std::string row;
            for (std::uint32_t x = 0; x < width; ++x) row += (*it >> x) & 1 ? '#' : '.';
            page.push_back(row);
        }
        ASSERT_EQ(page.size(), std::size_t{patterns} * patterns + 1);
        for (Choice choice : {Choice::Canonical, Choice::Horizontal}) {
            SCOPED_TRACE("width " + std::to_string(width) + (choice == Choice::Canonical ? ", canonical" : ", horizontal"));
            ExpectDecodes(page, EncodePage(page, choice));
        }
    }
}

// Group 3 two-dimensional coding of the same pages: an EOL and a tag bit (0: two-dimensional)
// in front of every row, the first row against an all-white reference line.
TEST(TiffFaxModes, EveryRowAfterEveryOtherRowInGroup3TwoDimensional) {
    for (std::uint32_t width : {3u, 5u}) {
        Picture page;
        for (std::uint32_t a = 0; a < (1u << width); ++a)
            for (std::uint32_t b = 0; b < (1u << width); ++b)
                for (std::uint32_t r : {a, b}) {
                    std::string row;
                    for (std::uint32_t x = 0; x < width; ++x) row += (r >> x) & 1 ? '#' : '.';
                    page.push_back(row);
                }
        Line ref{std::string(width, '.')};
        std::string bits;
        for (const auto& r : page) {
            bits += std::string("000000000001") + "0" + EncodeRow(ref, Line{r}, Choice::Canonical);
            ref = Line{r};
        }
        TiffBuilder b;
        b.Long(256, width).Long(257, static_cast<std::uint32_t>(page.size())).Short(258, 1).Short(259, 3).Short(262, 0)
            .Long(292, 1).Strip(Bits(bits));
        const auto file = b.Build();
        Result result;
        EXPECT_EQ(Ours(file, result), page) << width;
        EXPECT_EQ(result, Result::Ok);
        EXPECT_EQ(Libtiff(file), page) << "libtiff";
    }
}

// Random Group 4 pages whose rows hold empty runs anywhere (a vertical mode onto a0, horizontal
// runs of length 0), the form in which some encoders write rows: on every page that libtiff
// reads without complaint, this decoder reads the same picture; on the others it fails or
// agrees with libtiff. Fixed seeds, so a failure reproduces.
TEST(TiffFaxModes, RandomPagesWithEmptyRunsReadAsLibtiffReadsThem) {
    int clean = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
        const std::uint32_t width = 1 + pick(20), height = 1 + pick(7);
        // The generator's own idea of the rows: changing elements (position, colour) of the last one.
        std::vector<std::pair<std::uint32_t, int>> ref = {{width, 1}};
        std::string bits;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint32_t a0 = 0;
            int colour = 0;
            bool start = true;
            std::vector<std::pair<std::uint32_t, int>> line;
            const auto place = [&](std::uint32_t to, int c) {
                if (to <= a0) return;
                if (line.empty() || line.back().second != c) line.push_back({a0, c});
                a0 = to;
            };
            while (a0 < width) {
                std::uint32_t b1 = width, b2 = width;
                for (std::size_t i = 0; i < ref.size(); ++i)
                    if (ref[i].second != colour && (ref[i].first > a0 || (start && ref[i].first == 0))) {
                        b1 = ref[i].first;
                        b2 = i + 1 < ref.size() ? ref[i + 1].first : width;
                        break;
                    }
                start = false;
                std::vector<int> options; // -3..3 vertical, 10 pass, 11 horizontal
                if (b2 < width && b2 > a0) options.push_back(10);
                for (int d = -3; d <= 3; ++d) {
                    const std::int64_t a1 = std::int64_t{b1} + d;
                    if ((a1 > a0 && a1 <= width) || (a1 == a0 && pick(10) < 3)) options.push_back(d);
                }
                options.push_back(11);
                const int o = options[pick(static_cast<std::uint32_t>(options.size()))];
                if (o == 10) {
                    bits += kPass;
                    place(b2, colour);
                } else if (o == 11) {
                    const std::uint32_t left = width - a0;
                    const std::uint32_t r1 = pick(left + 1), r2 = pick(left - r1 + 1);
                    bits += kHorizontal + RunCode(r1, colour == 1) + RunCode(r2, colour == 0);
                    place(a0 + r1, colour);
                    place(a0 + r2, colour ^ 1);
                } else {
                    bits += kVertical[o + 3];
                    place(static_cast<std::uint32_t>(std::int64_t{b1} + o), colour);
                    colour ^= 1;
                }
            }
            if (line.empty()) line.push_back({width, 1});
            else if (line.back().first < width) line.push_back({width, line.back().second ^ 1});
            ref = line;
        }
        const auto file = Group4File(width, height, bits + kEofb);
        int complaints = 0;
        const Picture reference = Libtiff(file, &complaints);
        Result result;
        const Picture ours = Ours(file, result);
        if (complaints == 0) {
            ++clean;
            EXPECT_EQ(result, Result::Ok) << seed;
            EXPECT_EQ(ours, reference) << seed;
        } else if (result == Result::Ok) {
            EXPECT_EQ(ours, reference) << seed << ": libtiff complained, and this decoder showed another page";
        }
    }
    EXPECT_GT(clean, 250);
}

// Runs of every make-up code, the extended ones from 1792 to 2560, and runs beyond 2560 that
// take several make-up codes, in both colours, each ending a row exactly at its width or not.
TEST(TiffFaxModes, MakeUpCodesUpToAndBeyond2560) {
    const std::uint32_t width = 6000;
    Picture page;
    for (std::uint32_t run : {64u, 127u, 1728u, 1791u, 1792u, 1856u, 2559u, 2560u, 2561u, 2623u, 4000u, 5120u, 5183u,
                              5999u, 6000u}) {
        // A white run of `run`, then black; and a black run of `run`, then white.
        page.push_back(std::string(run, '.') + std::string(width - run, '#'));
        page.push_back(std::string(run, '#') + std::string(width - run, '.'));
    }
    ExpectDecodes(page, EncodePage(page, Choice::Horizontal));
}

// A row that its codes cannot describe fails the page, where clipping or stopping early would
// give a wrong picture as a success. The end of the data and an EOFB between rows are not such
// rows: the rows after them stay white.
TEST(TiffFaxModes, RowsThatCannotBeDecodedFailThePage) {
    struct Case {
        const char* what;
        std::string bits;
        Result result;
    };
    const std::string black4 = std::string(kHorizontal) + "1011" + "011"; // W4 B4 of an 8-pixel row
    const Case cases[] = {
        {"VL3 from b1 = 2 at the row start: a1 left of the row", "001 0111 011 1" "0000010", Result::BadFaxCode},
        {"VL3 left of a0", "001 1011 010 1" "001 1100 010 0000010", Result::BadFaxCode},
        {"VR1 from b1 at the row end", black4 + "1 011", Result::BadFaxCode},
        {"horizontal runs past the width", std::string(kHorizontal) + "1011" + "0011", Result::BadFaxCode},
        {"the second run after a full row", std::string(kHorizontal) + "10011" + "010", Result::BadFaxCode},
        {"an EOL inside a row", black4.substr(0, 7) + "000000000001" + "000000000001", Result::BadFaxCode},
        {"an extension code inside a row", "001 0111 011 0000001000", Result::BadFaxCode},
        {"EOFB between rows", black4 + "1 1" + kEofb, Result::Ok},
        {"the data ends between rows", black4 + "1 1", Result::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result result;
        Ours(Group4File(8, 3, c.bits), result);
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
} // namespace wk::qzic::tiff::test
