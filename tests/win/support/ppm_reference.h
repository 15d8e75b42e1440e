#pragma once
// The reference decodes that the corpus scripts write beside their pictures: binary PPM (P6, 255).
#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {

struct Reference {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Width 0 when the file is missing or not such a PPM.
Reference ReadPpm(const std::string& path);

} // namespace wk::qzic::test
