// HarfBuzz, FriBidi and FreeType behind the shaper interface, as text layout uses them.
#include "tests/native/svg/shaper_contract.h"
#include "tools/svg-native/native_services.h"

namespace wk::qzic::svg {
namespace {

TEST(HarfBuzzShaper, MeetsTheShaperContract) {
    native::HarfBuzzShaper shaper;
    testing::CheckShaperContract(shaper);
}

// A character that no installed font has still gives a cluster, drawn as nothing.
TEST(HarfBuzzShaper, MissingCharactersKeepTheirCluster) {
    native::HarfBuzzShaper shaper;
    const auto glyphs = testing::ShapeText(shaper, U"a\U0010FFFDb", "DejaVu Sans");
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs[1].glyph, 0u);
}

} // namespace
} // namespace wk::qzic::svg
