// The EMF to SVG converter over arbitrary input: it must neither crash nor read outside the
// block, and what it writes must stay well-formed enough for a cheap check: one root element,
// balanced tags, no raw markup characters inside attribute values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "formats/emfsvg/emf_to_svg.h"

namespace {

// Start and end tags balance, and every quote opened in a tag is closed in it.
bool Balanced(std::string_view svg) {
    long depth = 0;
    bool sawRoot = false;
    for (std::size_t i = 0; i < svg.size(); ++i) {
        if (svg[i] != '<') continue;
        const std::size_t end = svg.find('>', i);
        if (end == std::string_view::npos) return false;
        const std::string_view tag = svg.substr(i, end - i + 1);
        std::size_t quotes = 0;
        for (const char c : tag) quotes += c == '"';
        if (quotes % 2 || tag.find('<', 1) != std::string_view::npos) return false;
        if (tag[1] == '?' || tag[1] == '!') continue;
        if (tag[1] == '/') --depth;
        else if (tag[tag.size() - 2] != '/') ++depth, sawRoot = true;
        else sawRoot = true;
        if (depth < 0) return false;
        i = end;
    }
    return depth == 0 && sawRoot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The platform's WMF player stands in as the bytes behind the placeable header, taken for
    // the EMF it would make: the fuzzer writes both, and the nesting of what a host returns.
    wk::qzic::emfsvg::ConvertOptions options;
    options.wmfToEmf = [](wk::qzic::ByteSpan wmf) {
        const wk::qzic::ByteSpan emf = wmf.subspan(std::min<std::size_t>(wmf.size(), 22));
        return std::vector<std::uint8_t>(emf.begin(), emf.end());
    };
    const auto result = wk::qzic::emfsvg::ConvertEmfToSvg({data, size}, options);
    if (!Balanced(result.svg)) std::abort();
    return 0;
}
