#include "formats/svg/svg_size.h"

namespace wk::qzic {

std::optional<SvgAttribute> FindSvgAttribute(std::string_view tag, std::size_t position, std::string_view name) {
    if (name.empty()) return std::nullopt;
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

} // namespace wk::qzic
