#pragma once
// The clipboard formats the library registers at attach, and the standard formats it offers
// and accepts.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

// Positions in the table of registered formats, in registration order.
enum class RegisteredFormat : std::uint32_t {
    ICFormat = 0, // "IC Format": the ICFormatBlock
    Png = 1,      // "PNG"
    Jfif = 2,     // "JFIF"
    Gif = 3,      // "GIF"
    Svg = 4,      // "image/svg+xml"
    Tiff = 5,     // "TIFF": registered and recognised, never pasted
};
inline constexpr std::size_t RegisteredFormatCount = 6;

// Registers the six names; a name the system refuses keeps identifier 0, so that format is
// then neither offered nor recognised.
void RegisterClipboardFormats() noexcept;

// The identifier, 0 when the registration failed.
UINT RegisteredId(RegisteredFormat format) noexcept;

// Whether `format` is one of the registered identifiers (0 never is).
bool IsRegisteredFormat(UINT format) noexcept;

// The built-in format number (2 TIFF, 4 PNG, 5 JPEG, 6 GIF, 8 SVG) that a clipboard format of
// encoded bytes carries; 0 for every other format. "TIFF" maps to 0: only CF_TIFF is taken.
std::uint32_t EncodedFormatOf(UINT clipboardFormat) noexcept;

// The clipboard format of a picture's native bytes for built-in format `format`, 0 for none.
UINT NativeClipboardFormat(std::uint32_t format) noexcept;

} // namespace wk::qzic
