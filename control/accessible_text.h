#pragma once
// What a screen reader is told about a control: a name and a description, both derived from the
// picture (and the host's window text) at the moment they are asked for.
#include "image/format_key.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace wk::qzic {

class ImageControl;
struct ImageContent;

// The picture's facts that the description is made of. Cheap to take, so that the control can
// compare them after every message; equal facts give equal descriptions.
struct DescriptionFacts {
    FormatKey format;
    std::int32_t width = 0;  // pixels; a vector picture's size at 100 % and 96 DPI
    std::int32_t height = 0;
    std::uint32_t page = 0; // shown, zero-based
    std::uint32_t pages = 0;
    friend bool operator==(const DescriptionFacts&, const DescriptionFacts&) = default;
};

DescriptionFacts FactsOf(const ImageContent& image) noexcept;

// The window text when the host has set one (WM_SETTEXT, the Win32 way of naming a control),
// otherwise the picture's file name without its folder, otherwise empty.
std::wstring AccessibleName(const ImageControl& control);

// The parts of the description joined by ", ": the kind ("TIFF image"), the size ("2480 ×
// 3508 pixels") and, for a picture of several pages, the page ("page 2 of 5"); empty without a
// picture.
std::wstring AccessibleDescription(const ImageContent& image);

} // namespace wk::qzic
