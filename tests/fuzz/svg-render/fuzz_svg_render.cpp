// The whole SVG renderer over arbitrary documents, with text shaped into boxes (box_shaper.h) and
// embedded images (a 3 × 2 picture for any PNG or JPEG bytes) supplied, into a small canvas:
// no fault, bounded time and memory, and every pixel validly premultiplied.
#include <cstdlib>

#include "formats/svg/svg_render.h"
#include "tests/native/svg/box_shaper.h"

namespace {

using namespace wk::qzic::svg;

class TinyImages final : public ImageDecoder {
public:
    bool Decode(std::span<const std::uint8_t> bytes, DecodedImage& image) override {
        if (bytes.size() < 2) return false;
        image.width = 3;
        image.height = 2;
        image.bgra.assign(24, bytes[0]);
        image.bgra[3] = bytes[1];
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 200'000) return 0;
    SvgLimits limits;
    limits.xml.maxNodes = 5000;
    const std::optional<SvgDocument> doc = ParseSvgDocument({data, size}, limits);
    if (!doc) return 0;
    testing::BoxShaper shaper;
    TinyImages images;
    RenderServices services;
    services.shaper = &shaper;
    services.images = &images;
    services.limits.maxPixels = 1'000'000;
    services.limits.maxLayerBytes = 16'000'000;
    services.limits.maxDrawnElements = 20'000;
    services.limits.maxDashPieces = 20'000;
    // A thousand fills of the whole canvas: filters cost tens of units a pixel, and a hundred
    // filtered shapes under the sanitizers (23 ms a million units) must stay well inside the run's
    // time limit also at nice 19 on a loaded machine, where they ran 40 times slower.
    services.limits.maxPixelWork = 2'000'000;
    Canvas canvas(48, 40);
    const Rect size2 = IntrinsicSize(*doc);
    RenderDocument(*doc, size2.w > 0 ? size2.w : 48, size2.h > 0 ? size2.h : 40, canvas, services);
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (canvas.pixels[i + c] > canvas.pixels[i + 3]) std::abort();
    return 0;
}
