#pragma once
// SVG pictures drawn by the portable renderer with what Windows supplies: glyph outlines from
// GDI (GetGlyphOutlineW, with the fallback fonts Windows would use for a missing family or
// character) and embedded PNG and JPEG images decoded by the imaging component.
#include <windows.h>

#include <cstdint>
#include <span>

namespace wk::qzic {

// The document drawn over the 24-bit top-down pixels (`stride` bytes a row) of a width × height
// bitmap that already holds the background, its root viewport being `viewportWidth` ×
// `viewportHeight` user units (refined to the document's exact size where these are its
// whole-pixel size). False, with the pixels untouched, when the document cannot be
// parsed.
bool DrawSvgOnto(std::span<const std::uint8_t> document, double viewportWidth, double viewportHeight,
                 std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride);

// The same into any device context at (x, y) with the given size, through a temporary DIB
// section blended over what the DC holds there (over white where the device cannot blend).
bool DrawSvgIntoDC(std::span<const std::uint8_t> document, double viewportWidth, double viewportHeight, HDC hdc,
                   std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

} // namespace wk::qzic
