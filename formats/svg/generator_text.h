#pragma once
// The SVG generator hands back UTF-16 text; saving by reference writes it as UTF-8.
#include <cstdint>
#include <span>
#include <string>

namespace wk::qzic {

// UTF-8 of the units up to the first NUL. A lone low surrogate, or a high surrogate not followed
// by a low one, becomes U+FFFD (the unit after it is then read normally); a high surrogate as
// the last unit ends the text.
std::string GeneratorTextToUtf8(std::span<const std::uint16_t> units);

} // namespace wk::qzic
