// Uniscribe behind the shaper interface, held to the same contract as HarfBuzz natively
// (tests/native/svg/shaper_contract.h), with the DejaVu fonts that Wine finds through fontconfig.
#include "tests/native/svg/shaper_contract.h"
#include "win/svg/uniscribe_shaper.h"

namespace wk::qzic {
namespace {

using svg::testing::ShapeText;

// Wine's usp10 ignores the OpenType feature records of ScriptShapeOpenType and
// ScriptPlaceOpenType: kerning and ligatures are always applied there. Windows honours them.
bool FeaturesSwitchable() { return !::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"); }

TEST(UniscribeShaper, MeetsTheShaperContract) {
    UniscribeShaper shaper;
    svg::testing::CheckShaperContract(shaper, FeaturesSwitchable());
}

// A character outside the BMP goes in as a surrogate pair and comes back as one cluster.
TEST(UniscribeShaper, SurrogatePairsAreOneCharacter) {
    UniscribeShaper shaper;
    const auto glyphs = ShapeText(shaper, U"a\U0001D400b", "DejaVu Sans");
    ASSERT_GE(glyphs.size(), 3u);
    EXPECT_EQ(glyphs.front().cluster, 0u);
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs.back().cluster, 2u);
}

} // namespace
} // namespace wk::qzic
