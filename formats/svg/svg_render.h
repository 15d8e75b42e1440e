#pragma once
// The SVG renderer: a parsed document drawn into a premultiplied BGRA buffer. What needs the
// platform (text shaping and glyph outlines, decoding embedded PNG and JPEG images) comes through
// the shaper and the decoder below; without them text and images are left out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/svg/geometry.h"
#include "formats/svg/svg_document.h"
#include "formats/svg/text_shaper.h"

namespace wk::qzic::svg {

// Straight (not premultiplied) BGRA, top-down, width × 4 bytes a row.
struct DecodedImage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // PNG or JPEG bytes of an embedded image; false when they do not decode.
    virtual bool Decode(std::span<const std::uint8_t> bytes, DecodedImage& image) = 0;
};

struct RenderLimits {
    std::int64_t maxPixels = 64'000'000;     // of the target and of every layer, pattern tile or image
    std::int64_t maxLayerBytes = 512'000'000; // all layers alive at once (then groups lose their effects)
    std::size_t maxDrawnElements = 1'000'000; // elements drawn, use instances counted again
    std::int64_t maxPixelWork = 2'000'000'000; // pixels filled and composited: then drawing stops
    std::size_t maxReferenceDepth = 24;       // use, pattern, marker, clip and mask inside each other
    std::size_t maxDashPieces = 200'000;      // per stroke
    std::size_t maxTreePoints = 16'000'000;   // path points the resolved document holds, paint and filter values counted at their size in points
};

struct RenderServices {
    TextShaper* shaper = nullptr;
    ImageDecoder* images = nullptr;
    RenderLimits limits;
};

// A premultiplied BGRA target, rows top-down.
struct Canvas {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // width × height × 4

    Canvas() = default;
    Canvas(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
};

// The document drawn into `target` (which keeps what it holds below the drawing). The root
// element's viewport is `viewportWidth` × `viewportHeight` user units, shown over the whole
// target; its viewBox and preserveAspectRatio map the drawing into that viewport.
void RenderDocument(const SvgDocument& doc, double viewportWidth, double viewportHeight, Canvas& target,
                    const RenderServices& services);

// The intrinsic size of a document in user units by the root's width, height and viewBox.
Rect IntrinsicSize(const SvgDocument& doc);

} // namespace wk::qzic::svg
