/*
 * Reads a binary PPM whole, parses its text header from the first 32 bytes and keeps the rest as
 * RGB triples. A wrong header or pixel count returns an empty Reference.
 */
#include "tests/win/support/ppm_reference.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace wk::qzic::test {

Reference ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::istringstream header(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32)));
    std::string magic;
    int maximum = 0;
    Reference ref;
    header >> magic >> ref.width >> ref.height >> maximum;
    if (magic != "P6" || maximum != 255) return {};
    // One whitespace byte separates the maximum from the pixels: after "P6\n40 30\n255" tellg
    // gives 12, so they start at 13.
    const auto start = static_cast<std::ptrdiff_t>(header.tellg()) + 1;
    ref.rgb.assign(bytes.begin() + start, bytes.end());
    if (ref.rgb.size() != static_cast<std::size_t>(ref.width) * ref.height * 3) return {};
    return ref;
}

} // namespace wk::qzic::test
