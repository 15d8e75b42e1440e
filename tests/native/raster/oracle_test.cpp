// Whole-number reductions against outside arithmetic: numpy's exact block sums give the truncated
// means exactly, and Pillow's box reduction, which rounds, lies at most one above.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/raster/area_reduce.h"
#include "tests/native/raster/test_image.h"

namespace wk::qzic::test {
namespace {

namespace fs = std::filesystem;

// Writes the bare bytes with no header, which is why the sizes travel on the command line. Binary
// mode keeps a byte of value 10 from being translated, and the temporary stream is closed when the
// statement ends, before the script runs.
void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened yields an empty vector, which the callers' comparisons then report.
// The stream buffer iterators take each byte as it is, without skipping white space.
std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScalerOracle, WholeBlocksMatchNumpyAndStayWithinOneOfPillow) {
    const fs::path dir = fs::path(QZIC_RASTER_ORACLE_DIR);
    fs::create_directories(dir);
    std::mt19937 random(41);
    struct Case {
        int tw, th, rx, ry;
    };
    // rx and ry are source pixels per target pixel, so {37, 25, 3, 5} makes a 111 × 125 source and
    // every block edge falls on a whole pixel.
    for (const Case& c :
         {Case{100, 75, 4, 4}, {37, 25, 3, 5}, {15, 10, 40, 40}, {1, 1, 64, 48}, {50, 1, 2, 300}, {7, 9, 1, 2}}) {
        const int sw = c.tw * c.rx, sh = c.th * c.ry;
        const Image source = RandomImage(random, sw, sh, 0, c.tw % 2 == 1);
        Image ours(c.tw, c.th, 1);
        AreaAverageReduce(ours.view(), source.view());

        // The source size names the files. A new case needs a product of its own, or it overwrites
        // the files of another.
        const std::string name = std::to_string(sw) + "x" + std::to_string(sh);
        const fs::path in = dir / (name + ".raw"), numpy = dir / (name + ".numpy"), pillow = dir / (name + ".pillow");
        Write(in, source.pixels());
        const std::string command = std::string("/usr/bin/python3 ") + QZIC_RASTER_ORACLE_SCRIPT + " " + in.string() +
                                    " " + std::to_string(sw) + " " + std::to_string(sh) + " " + std::to_string(c.rx) +
                                    " " + std::to_string(c.ry) + " " + numpy.string() + " " + pillow.string();
        // Stop here on failure, since the result files read below could be absent or left from an
        // earlier run.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::uint8_t> mine = ours.pixels();
        EXPECT_EQ(mine, Read(numpy)) << name;
        const std::vector<std::uint8_t> rounded = Read(pillow);
        ASSERT_EQ(rounded.size(), mine.size()) << name;
        // The comparison is done in int, so a value of 255 plus one is 256 and does not wrap to
        // match 0. A mean of 63.75 passes as 63 here and 64 there.
        for (std::size_t k = 0; k < mine.size(); ++k)
            ASSERT_TRUE(rounded[k] == mine[k] || rounded[k] == mine[k] + 1)
                << name << " value " << k << ": ours " << int(mine[k]) << ", Pillow " << int(rounded[k]);
    }
}

} // namespace
} // namespace wk::qzic::test
