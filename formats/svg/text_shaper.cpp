#include "formats/svg/text_shaper.h"

#include <algorithm>

namespace wk::qzic::svg {

// From the highest level down to the lowest odd one, every maximal sequence at that level or
// above is reversed.
std::vector<std::uint32_t> VisualOrder(std::span<const std::uint8_t> levels) {
    std::vector<std::uint32_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    if (levels.empty()) return order;
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    std::uint8_t lowestOdd = 255;
    for (std::uint8_t l : levels)
        if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

} // namespace wk::qzic::svg
