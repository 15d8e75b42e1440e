#pragma once
// The sixteen blend modes of Compositing and Blending Level 1 (section 10), composited
// source-over: used by feBlend and by mix-blend-mode.
#include "formats/svg/filter_pixels.h"
#include <optional>
#include <string_view>

#include "formats/svg/filter_tree.h"

namespace wk::qzic::svg {

// Premultiplied `source` blended onto premultiplied `backdrop`; premultiplied result.
Rgba BlendPixel(BlendMode mode, const Rgba& source, const Rgba& backdrop) noexcept;

// A blend-mode keyword; nothing for an unknown one.
std::optional<BlendMode> ParseBlendMode(std::string_view text) noexcept;

} // namespace wk::qzic::svg
