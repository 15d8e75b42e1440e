#pragma once
// The vector rasteriser: a metafile played into a 24-bit DIB section at four times its display
// size, which the scaler then reduces (the reduction smooths the edges); an SVG document drawn
// by the SVG renderer, which anti-aliases by itself, at the display size.
#include "win/resources/owners.h"
#include "formats/metafile/metafile_types.h"
#include "image/image_content.h"

#include <windows.h>

#include <cstdint>
#include <span>

namespace wk::qzic {

enum class VectorKind { Wmf, Emf, Svg, Other };

struct VectorSource {
    VectorKind kind = VectorKind::Other;
    HMETAFILE wmf = nullptr;
    HENHMETAFILE emf = nullptr;
    MetafileRect bounds;
    std::span<const std::uint8_t> svg; // the document, for the SVG kind
};

// The picture's WMF or EMF handle or SVG document with its bounds; kind Other for any other
// vector picture.
VectorSource VectorSourceOf(const VectorPart& vector) noexcept;

// False for a WMF or EMF whose handle is missing.
inline bool HasHandle(const VectorSource& source) noexcept {
    return !(source.kind == VectorKind::Wmf && !source.wmf) && !(source.kind == VectorKind::Emf && !source.emf);
}

// How many times the display size a kind is rendered at: the SVG renderer computes each pixel's
// covered area exactly, so a larger rendering reduced again would show the same edges.
constexpr std::int32_t SupersamplingOf(VectorKind kind) noexcept { return kind == VectorKind::Svg ? 1 : 4; }

struct VectorLimits {
    bool emf = false;  // at most 16,383 pixels a side, the largest GDI+ draws into (EMF+ pictures)
    bool area = false; // at most 20,000,000 pixels
};

inline constexpr std::int64_t RenderAreaLimit = 20'000'000;
inline constexpr std::int32_t RenderSideLimit = 16'383;

// x × 0.5 rounded half away from zero.
constexpr std::int32_t Halve(std::int32_t x) noexcept { return x >= 0 ? (x + 1) / 2 : -((1 - x) / 2); }

// The picture scaled onto a window-coloured bitmap of `size` (an SVG document that cannot be
// parsed leaves it window-coloured), halved (with `resolution`) until
// the limits hold and the system can provide the bitmap; `size` and `resolution` tell what was
// used. Null without a handle for its kind, without a window DC, on a palette screen, or when
// not even 1 × 1 can be had. Only a memory DC that cannot be made throws.
UniqueBitmap RenderVector(HWND window, const VectorSource& source, SIZE& size, std::int32_t& resolution,
                             VectorLimits limits);

} // namespace wk::qzic
