#pragma once
// The attribute lookup done the plain way, one search per call, as the reference that the
// remembering reader must agree with.
#include <optional>
#include <string_view>

#include "formats/svg/svg_size.h"

namespace wk::qzic::test {

inline std::optional<SvgAttribute> ReferenceAttribute(std::string_view tag, std::size_t position, std::string_view name) {
    while (position < tag.size() && tag.compare(position, name.size(), name) != 0) {
        if (tag[position] != name.front()) return std::nullopt;
        ++position;
    }
    if (position >= tag.size()) return std::nullopt;
    const std::size_t open = tag.find_first_of("\"'", position + name.size());
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = tag.find(tag[open], open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return SvgAttribute{tag.substr(open + 1, close - open - 1), close};
}

// Runs the lookups a size scan makes, on one reader, and reports whether every one agrees.
inline bool ReaderAgreesWithReference(std::string_view tag) {
    static constexpr std::string_view Names[] = {"viewBox", "width", "height"};
    SvgAttributeReader reader(tag);
    for (std::size_t position = 0; position < tag.size(); ++position) {
        for (std::string_view name : Names) {
            const auto expected = ReferenceAttribute(tag, position, name);
            const auto actual = reader.Find(position, name);
            if (expected.has_value() != actual.has_value()) return false;
            if (expected && (expected->value != actual->value || expected->closingQuote != actual->closingQuote))
                return false;
        }
    }
    return true;
}

} // namespace wk::qzic::test
