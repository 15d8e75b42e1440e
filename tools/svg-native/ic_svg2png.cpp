// ic-svg2png [--white | --background RRGGBB] IN.svg OUT.png [WIDTH HEIGHT]: the control's SVG
// renderer as a native command-line tool, with FreeType glyphs and stb_image images. Without a
// size, the document's own size as the control measures it (--size IN.svg prints it).
// --white puts the finished picture over white, as the window shows it: the document's root is
// an isolated group, so its blend modes see a transparent backdrop. --background draws the
// document onto a canvas filled with the colour first, so that blend modes see it, as resvg's
// and rsvg-convert's background options do; the oracles compare with those renderings.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "formats/svg/svg_size.h"
#include "tools/svg-native/native_services.h"

namespace {

// 0xRRGGBB from six hexadecimal digits; negative for anything else.
long ParseColour(std::string_view text) {
    if (text.size() != 6) return -1;
    long value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Opaque premultiplied BGRA of 0xRRGGBB in every pixel.
void Fill(wk::qzic::svg::Canvas& canvas, long colour) {
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
        canvas.pixels[i] = static_cast<std::uint8_t>(colour & 0xFF);
        canvas.pixels[i + 1] = static_cast<std::uint8_t>(colour >> 8 & 0xFF);
        canvas.pixels[i + 2] = static_cast<std::uint8_t>(colour >> 16 & 0xFF);
        canvas.pixels[i + 3] = 0xFF;
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace wk::qzic;
    const bool sizeOnly = argc == 3 && std::string_view(argv[1]) == "--size";
    if (sizeOnly) {
        argv[1] = argv[2];
    }
    long over = -1, under = -1; // the colour put under the finished picture, or under the drawing
    if (argc > 1 && std::string_view(argv[1]) == "--white") {
        over = 0xFFFFFF;
        --argc;
        ++argv;
    } else if (argc > 2 && std::string_view(argv[1]) == "--background") {
        under = ParseColour(argv[2]);
        if (under < 0) {
            std::fprintf(stderr, "bad colour %s (RRGGBB)\n", argv[2]);
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (!sizeOnly && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: ic-svg2png [--white | --background RRGGBB] IN.svg OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::optional<svg::SvgDocument> doc = svg::ParseSvgDocument(bytes);
    if (!doc) {
        std::fprintf(stderr, "%s: not an SVG document\n", argv[1]);
        return 1;
    }
    const SvgSize size = MeasureSvgDocument(bytes);
    if (sizeOnly) {
        std::printf("%d %d\n", size.width, size.height);
        return 0;
    }
    const int width = argc == 5 ? std::atoi(argv[3]) : size.width;
    const int height = argc == 5 ? std::atoi(argv[4]) : size.height;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > 64'000'000) {
        std::fprintf(stderr, "bad size %d x %d\n", width, height);
        return 1;
    }
    svg::native::HarfBuzzShaper shaper;
    svg::native::StbImages images;
    svg::RenderServices services;
    services.shaper = &shaper;
    services.images = &images;
    svg::Canvas canvas(width, height);
    if (under >= 0) Fill(canvas, under);
    svg::RenderDocument(*doc, size.ViewportWidth(width), size.ViewportHeight(height), canvas, services);
    return svg::native::WritePng(argv[2], canvas, over) ? 0 : 1;
}
