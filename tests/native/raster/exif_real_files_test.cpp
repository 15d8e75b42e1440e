// The Orientation reader on real files that Debian ships: the camera photos and damaged files of
// goexif's test set and the orientation photos of Go's imaging package (scripts/setup installs
// them), each against what exiftool reads from the same Exif segment (exif_oracle.py).
#include <gtest/gtest.h>

#include "formats/raster/exif_orientation.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wk::qzic {
namespace {

namespace fs = std::filesystem;

// Each folder is scanned without its subfolders, which is why samples and corrupt are listed
// beside their parent.
const char* const Folders[] = {
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/corrupt",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/tiff",
    "/usr/share/gocode/src/github.com/disintegration/imaging/testdata",
};

// Stream buffer iterators take the raw bytes, white space included. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExifRealFiles, ReadAsExiftoolReadsThem) {
    std::vector<fs::path> files;
    for (const char* folder : Folders) {
        // Stops the test here, because directory_iterator throws on a folder that does not exist.
        ASSERT_TRUE(fs::is_directory(folder)) << folder << " (scripts/setup)";
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            // The comparison is case-sensitive, hence both spellings of jpg.
            if (ext == ".jpg" || ext == ".JPG" || ext == ".tif") files.push_back(entry.path());
        }
    }
    // Keeps a sparse installation from passing with hardly anything compared.
    ASSERT_GT(files.size(), 60u);
    std::string command = std::string("/usr/bin/python3 ") + QZIC_EXIF_ORACLE_SCRIPT;
    // One run of the script takes all the files; the quotes keep a path with spaces as one
    // argument.
    for (const fs::path& f : files) command += " '" + f.string() + "'";
    std::map<std::string, int> expected;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        int value = 0;
        std::string path;
        fields >> value;
        // Each line is a value, then a path. Skipping the white space and taking the rest of the
        // line keeps spaces inside the path, which must equal f.string() to be found below.
        std::getline(fields >> std::ws, path);
        expected[path] = value;
    }
    ASSERT_EQ(::pclose(pipe), 0) << command;
    // A path the script left out would make expected[...] below insert 0, which is also the answer
    // for no orientation.
    ASSERT_EQ(expected.size(), files.size());

    std::map<int, int> counts;
    for (const fs::path& f : files) {
        const auto bytes = ReadFile(f);
        const std::uint16_t ours = f.extension() == ".tif" ? TiffOrientation(bytes) : JpegExifOrientation(bytes);
        EXPECT_EQ(ours, expected[f.string()]) << f;
        ++counts[ours];
    }
    // The tally is for the reader of the log; nothing is asserted on it.
    std::printf("Orientation of %zu real files:", files.size());
    for (const auto& [value, count] : counts) std::printf(" %d: %d", value, count);
    std::printf("\n");
}

} // namespace
} // namespace wk::qzic
