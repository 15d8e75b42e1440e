// ic-svg2png IN.svg OUT.png [WIDTH HEIGHT]: the control's SVG renderer as a native command-line
// tool, with FreeType glyphs and stb_image images. Without a size, the document's own size as
// the control measures it (--size IN.svg prints it). With --white the picture is put over white, as the window shows it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "formats/svg/svg_size.h"
#include "tools/svg-native/native_services.h"

int main(int argc, char** argv) {
    using namespace wk::qzic;
    const bool sizeOnly = argc == 3 && std::string_view(argv[1]) == "--size";
    if (sizeOnly) {
        argv[1] = argv[2];
    }
    const bool white = argc > 1 && std::string_view(argv[1]) == "--white";
    if (white) {
        --argc;
        ++argv;
    }
    if (!sizeOnly && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: ic-svg2png [--white] IN.svg OUT.png [WIDTH HEIGHT]\n");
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
    svg::RenderDocument(*doc, size.ViewportWidth(width), size.ViewportHeight(height), canvas, services);
    return svg::native::WritePng(argv[2], canvas, white ? 0xFFFFFF : -1) ? 0 : 1;
}
