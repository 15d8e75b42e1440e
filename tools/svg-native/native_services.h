#pragma once
// Native stand-ins for what the Windows side gives the SVG renderer: glyph outlines through
// FreeType with fontconfig choosing the fonts (and falling back per character), embedded
// images through stb_image, and PNG output of a rendered canvas.
#include <memory>
#include <string>

#include "formats/svg/svg_render.h"

namespace wk::qzic::svg::native {

class FontconfigGlyphs final : public GlyphSource {
public:
    FontconfigGlyphs();
    ~FontconfigGlyphs() override;
    bool Outline(const FontRequest& font, char32_t character, Glyph& glyph) override;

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
