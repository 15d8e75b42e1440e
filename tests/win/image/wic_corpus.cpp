/*
 * Puts generated pictures into a control's image and reads single decoded pixels back for
 * comparison. Load stores the file's bytes, selects a format if one is given and then reads the
 * frame properties; Pixel asks for the decoded bitmap. Both reach the image through the window, so
 * SetUp has to create it first.
 */
#include "tests/win/image/wic_corpus.h"

#include "win/raster/dib.h"
#include "image/codec_lists.h"
#include "image/decoded_bitmap.h"
#include "image/wic_decode.h"
#include "tests/win/support/static_library.h"

#include <fstream>
#include <iterator>

namespace wk::qzic::test {

namespace {
::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);
}

std::vector<std::uint8_t> CorpusFile(const std::string& name) {
    std::ifstream file(std::string(QZIC_WIC_CORPUS) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "missing generated picture " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::ostream& operator<<(std::ostream& out, const Bgr& c) {
    return out << "(b " << int(c.blue) << ", g " << int(c.green) << ", r " << int(c.red) << ")";
}

void PictureTest::SetUp() {
    window = CreateControl();
    ASSERT_NE(window, nullptr);
}

void PictureTest::Load(const std::string& name, std::uint32_t format) {
    const auto bytes = CorpusFile(name);
    ASSERT_FALSE(bytes.empty());
    EmptyImage(control());
    StoreEncodedBytes(control().image, bytes.data(), bytes.size());
    if (format != 0) SelectImageFormat(control().image, FormatKey::BuiltIn(format));
    ReadFrameProperties(control().image, raster().encoded.data(), raster().encoded.size());
}

Bgr PixelAt(const RasterView& view, std::int32_t x, std::int32_t y) {
    // Three bytes per pixel in blue, green, red order: x = 2 starts at byte 6 of the row.
    const std::uint8_t* p = view.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

Bgr PictureTest::Pixel(std::int32_t x, std::int32_t y) {
    // The DecodedBitmapUse is a temporary that ends with this statement, while the view is read
    // below, so the bitmap has to stay in the image: hence Cached.
    const RasterView view = PixelsOf(DecodedBitmapUse(control().image, DecodedKeep::Cached).get());
    if (!view.Usable() || x >= view.width || y >= view.height) {
        ADD_FAILURE() << "no decoded pixel at " << x << ", " << y;
        return {};
    }
    return PixelAt(view, x, y);
}

} // namespace wk::qzic::test
