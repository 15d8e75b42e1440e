#pragma once
// data: URLs (RFC 2397) as image references carry them: the media type and the decoded bytes,
// from base64 or percent-encoded text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wk::qzic::svg {

struct DataUrl {
    std::string mime; // lower case, without parameters
    std::vector<std::uint8_t> bytes;
};

// Nothing for anything that is not a well-formed data: URL.
std::optional<DataUrl> ParseDataUrl(std::string_view url);

} // namespace wk::qzic::svg
