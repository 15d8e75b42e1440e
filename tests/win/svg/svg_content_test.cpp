// Set SVG on a control's picture record: the document is kept as it came and sized from its tag.
#include <gtest/gtest.h>

#include <string>

#include "control/image_control.h"
#include "image/svg_content.h"
#include "image/image_content.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

// Feeds small SVG documents to a control's picture record and checks what is stored and which size
// is worked out. SetSvg is tested for both storing and sizing, while ParseSvgSize is called alone
// where only the size matters. The controls are built on a null window, so the fields are read
// directly and nothing is painted.
TEST(SetSvg, KeepsTheDocumentAndSizesIt) {
    ImageControl control(nullptr);
    const std::string document = R"(<svg width="10cm" height="5cm"><rect/></svg>)";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
    EXPECT_TRUE(SetSvg(control.image, bytes, document.size()));
    const VectorPart& vector = Fields(control.image).vector;
    EXPECT_EQ(std::string(vector.svg.begin(), vector.svg.end()), document);
    ASSERT_EQ(vector.source.size(), document.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vector.source.data()), document.size()), document);
    EXPECT_NE(vector.source.data(), bytes) << "a copy, not the caller's bytes";
    EXPECT_EQ(vector.sourceKey, FormatKey::BuiltIn(FormatSvg));
    // At 96 units per inch 10cm is 10 / 2.54 * 96 = 377.95 and 5cm is 188.98; the fractions are
    // cut off, not rounded, giving 377 x 188.
    EXPECT_EQ(vector.bounds, (MetafileRect{0, 0, 377, 188}));
    EXPECT_EQ(vector.unitsPerInch, 96);
    EXPECT_TRUE(HoldsImage(control.image));
}

TEST(SetSvg, KeepsUnitsPerInchThatAreSet) {
    ImageControl control(nullptr);
    Fields(control.image).vector.unitsPerInch = 72;
    const std::string document = R"(<svg viewBox="0 0 300 150"></svg>)";
    // With no width or height in the tag, the size comes from the viewBox's last two numbers.
    ParseSvgSize(control.image, reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    EXPECT_EQ(Fields(control.image).vector.bounds, (MetafileRect{0, 0, 300, 150}));
    EXPECT_EQ(Fields(control.image).vector.unitsPerInch, 72);
}

TEST(SetSvg, ADocumentWithoutStartTagIs500By500) {
    ImageControl control(nullptr);
    const std::string document = "<svg></svg>";
    SetSvg(control.image, reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    EXPECT_EQ(Fields(control.image).vector.bounds, (MetafileRect{0, 0, 500, 500}));
}

} // namespace
} // namespace wk::qzic
