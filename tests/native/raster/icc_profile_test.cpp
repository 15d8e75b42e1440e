// The sRGB test of embedded profiles on the profiles colord-data installs (scripts/setup): its
// sRGB profile is sRGB; Adobe RGB differs in primaries, and Rec. 709 shares sRGB's primaries but
// not its curves or name. Every cut of the sRGB profile is read safely and refused.
#include <gtest/gtest.h>

#include "formats/raster/icc_profile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wk::qzic {
namespace {

std::vector<std::uint8_t> Profile(const std::string& name) {
    std::ifstream file("/usr/share/color/icc/colord/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name << " (colord-data)";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(IccProfile, TellsSrgbFromOtherProfiles) {
    EXPECT_TRUE(IsSrgbProfile(Profile("sRGB.icc")));
    for (const char* other : {"AdobeRGB1998.icc", "Rec709.icc", "ProPhotoRGB.icc", "AppleRGB.icc"})
        EXPECT_FALSE(IsSrgbProfile(Profile(other))) << other;
    EXPECT_FALSE(IsSrgbProfile({}));
}

// Where the last of the tags the test reads (description and colorants) ends, from the table.
std::size_t EndOfTagsRead(const std::vector<std::uint8_t>& p) {
    const auto u32 = [&](std::size_t at) { return std::uint32_t(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]; };
    std::size_t end = 0;
    for (std::uint32_t i = 0; i < u32(128); ++i) {
        const std::size_t entry = 132 + 12 * std::size_t{i};
        const std::string tag(p.begin() + entry, p.begin() + entry + 4);
        if (tag == "desc" || tag == "rXYZ" || tag == "gXYZ" || tag == "bXYZ")
            end = std::max<std::size_t>(end, u32(entry + 4) + u32(entry + 8));
    }
    return end;
}

TEST(IccProfile, RefusesEveryCutOfAnSrgbProfileThatLosesATag) {
    const auto srgb = Profile("sRGB.icc");
    ASSERT_GT(srgb.size(), 200u);
    const std::size_t end = EndOfTagsRead(srgb);
    ASSERT_GT(end, 132u);
    for (std::size_t size = 0; size <= srgb.size(); size += size < end + 64 ? 1 : 97)
        EXPECT_EQ(IsSrgbProfile(ByteSpan(srgb.data(), size)), size >= end) << size;
}

TEST(IccProfile, ANameAloneIsNotEnough) {
    auto adobe = Profile("AdobeRGB1998.icc");
    // Its version 4 description is UTF-16, big-endian.
    const std::uint8_t name[] = {0, 'C', 0, 'o', 0, 'm', 0, 'p'};
    const auto at = std::search(adobe.begin(), adobe.end(), std::begin(name), std::end(name));
    ASSERT_NE(at, adobe.end());
    const std::uint8_t srgb[] = {0, 's', 0, 'R', 0, 'G', 0, 'B'};
    std::copy(std::begin(srgb), std::end(srgb), at); // now named sRGB, still with Adobe's primaries
    EXPECT_FALSE(IsSrgbProfile(adobe));
}

} // namespace
} // namespace wk::qzic
