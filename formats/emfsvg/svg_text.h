#pragma once
// Text pieces of an SVG document: numbers, colours, escaped character data, and UTF-16 to
// UTF-8 for record strings.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/emfsvg/geometry.h"

namespace wk::qzic::emfsvg {

// A coordinate with at most three decimals (or six) and no trailing zeros; non-finite values,
// and values beyond ±9·10¹², as 0.
void AppendNumber(std::string& out, double value, int decimals = 3);
std::string Number(double value);
// "matrix(…)": the translation as coordinates, the linear part to six decimals, since a small
// scale (a large image drawn small) written to three moves its far side by whole pixels.
std::string MatrixText(const Matrix& m);

// "#rrggbb" of a COLORREF (0x00bbggrr).
std::string ColorRef(std::uint32_t colorref);

// Character data or attribute text: markup characters escaped, characters that XML 1.0 cannot
// hold dropped.
void AppendEscapedUtf8(std::string& out, std::string_view utf8);
// UTF-16 units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 (as this library writes it) to UTF-16.
std::u16string Utf8ToUtf16(std::string_view text);
// Bytes of an ANSI string in Windows-1252, which is what GDI writes for the Western charsets.
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace wk::qzic::emfsvg
