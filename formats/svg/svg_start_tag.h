#pragma once
// Recognition of SVG documents by their svg start tag. The document is read one character per
// byte (single-byte text, UTF-8 included) or per 16-bit unit (UTF-16), keeping only the byte
// value, so only the ASCII range of the tag is meaningful.
#include <cstdint>
#include <span>
#include <string>

namespace wk::qzic {

// The first "<svg" followed by a tab, LF, CR or space, up to and including the next ">", with
// that white-space character written as a space; empty when there is none or when the document
// does not begin with "<" and end with ">" (white space and NULs aside).
std::string ExtractSvgStartTag(std::span<const std::uint8_t> document);

bool IsSvgDocument(std::span<const std::uint8_t> document);

} // namespace wk::qzic
