#include "formats/svg/svg_size.h"

#include <cmath>
#include <limits>
#include <string>

#include "formats/svg/svg_start_tag.h"

namespace wk::qzic {

namespace {

constexpr float DefaultSide = 500.0f;
constexpr float DefaultHeightForWidth = 100.0f;

// Truncation toward zero; values beyond the 32-bit range saturate and NaN gives 0, where a
// plain conversion would be undefined.
std::int32_t Truncate(float value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

SvgSize MeasureSvgStartTag(std::string_view tag) {
    std::optional<float> width, height;
    std::optional<std::vector<float>> viewBox;
    SvgAttributeReader attributes(tag);
    // From just behind "<svg" to the tag length - 2; the first attribute found at a position
    // moves the scan behind its value.
    for (std::size_t position = 4; position + 2 <= tag.size();) {
        std::optional<SvgAttribute> found;
        if (!viewBox && (found = attributes.Find(position, "viewBox"))) {
            viewBox = ViewBoxNumbers(found->value);
        } else if (!width && (found = attributes.Find(position, "width"))) {
            width = SvgLength(found->value);
        } else if (!height && (found = attributes.Find(position, "height"))) {
            height = SvgLength(found->value);
        }
        position = found ? found->closingQuote + 1 : position + 1;
    }

    float w = width.value_or(0.0f);
    float h = height.value_or(0.0f);
    const bool box = viewBox && viewBox->size() == 4;
    const float boxWidth = box ? (*viewBox)[2] : 0.0f;
    const float boxHeight = box ? (*viewBox)[3] : 0.0f;
    if (w == 0.0f && h == 0.0f) {
        w = box ? boxWidth : DefaultSide;
        h = box ? boxHeight : DefaultSide;
    } else if (w == 0.0f) {
        w = box ? h / boxHeight * boxWidth : DefaultSide;
    }
    if (h == 0.0f) h = box ? w / boxWidth * boxHeight : DefaultHeightForWidth;
    return {Truncate(w), Truncate(h), w, h};
}

SvgSize MeasureSvgDocument(std::span<const std::uint8_t> document) {
    // Without a start tag no attribute is found and the defaults give 500 x 500.
    return MeasureSvgStartTag(ExtractSvgStartTag(document));
}

} // namespace wk::qzic
