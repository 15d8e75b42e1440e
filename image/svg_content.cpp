/*
 * Keeps an SVG document as the picture's vector and source bytes and sets its bounds from the
 * measured size.
 */
#include "image/svg_content.h"
#include "image/image_fields.h"

#include "formats/svg/svg_size.h"
#include "image/image_content.h"

namespace wk::qzic {

namespace {
constexpr std::int32_t SvgUnitsPerInch = 96;
}

void ParseSvgSize(ImageContent& content, const std::uint8_t* bytes, std::size_t length) {
    const SvgSize size = MeasureSvgDocument({bytes, bytes ? length : 0});
    Fields(content).vector.bounds = {0, 0, size.width, size.height};
    // Only 0 counts as unset; a value already there stays.
    if (Fields(content).vector.unitsPerInch == 0) Fields(content).vector.unitsPerInch = SvgUnitsPerInch;
}

bool SetSvg(ImageContent& image, const std::uint8_t* bytes, std::size_t length) {
    // A null pointer means an empty document whatever the length says, which keeps the range below
    // valid.
    if (!bytes) length = 0;
    Fields(image).vector.svg.assign(bytes, bytes + length);
    StoreSourceBytes(image, bytes, length, FormatSvg);
    ParseSvgSize(image, bytes, length);
    return true;
}

} // namespace wk::qzic
