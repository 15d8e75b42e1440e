#pragma once
// Native stand-ins for what the Windows side gives the SVG renderer: text shaped by HarfBuzz
// over FreeType faces that fontconfig chooses (falling back per character), bidi levels from
// FriBidi, embedded images through stb_image, and PNG output of a rendered canvas.
#include <memory>
#include <string>

#include "formats/svg/svg_render.h"

namespace wk::qzic::svg::native {

class HarfBuzzShaper final : public TextShaper {
public:
    HarfBuzzShaper();
    ~HarfBuzzShaper() override;
    void Shape(const ShapeRequest& request, std::vector<ShapedGlyph>& glyphs) override;
    const Path* Outline(std::uint32_t font, std::uint32_t glyph) override;
    FontMetrics Metrics(const FontRequest& font) override;
    void BidiLevels(std::u32string_view text, TextDirection base, std::vector<std::uint8_t>& levels) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class StbImages final : public ImageDecoder {
public:
    bool Decode(std::span<const std::uint8_t> bytes, DecodedImage& image) override;
};

// The canvas over `background` (0xRRGGBB, or none with a negative value) as an RGBA PNG.
bool WritePng(const std::string& path, const Canvas& canvas, long background = -1);

} // namespace wk::qzic::svg::native
