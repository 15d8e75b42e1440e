// ic-emf2svg IN.emf OUT.svg: the converter of qzsvggen.dll on the command line. Prints the
// records it could not convert, by type, and a view that misses the drawing, to standard error.
#include <cstdio>
#include <fstream>
#include <vector>

#include "formats/emfsvg/emf_to_svg.h"

// Exit codes are 2 for wrong usage, 1 when a file cannot be opened or written, and 0 once the SVG
// is written, even if records were skipped or approximated. A script that needs a full conversion
// has to look at standard error too.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ic-emf2svg IN.emf OUT.svg\n");
        return 2;
    }
    // Opening at the end makes tellg give the file size, which sizes the buffer; the seek back to
    // 0 must then come before the read.
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "ic-emf2svg: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto result = wk::qzic::emfsvg::ConvertEmfToSvg(bytes);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(result.svg.data(), static_cast<std::streamsize>(result.svg.size()));
    if (!out) {
        std::fprintf(stderr, "ic-emf2svg: cannot write %s\n", argv[2]);
        return 1;
    }
    // Types from 0x4000 up are EMF+ records and smaller ones plain EMF, so 0x4008 prints as "EMF+
    // 0x4008" and 0x4C as "EMF 0x4C".
    for (const auto& [type, count] : result.unconverted)
        std::fprintf(stderr, "ic-emf2svg: %llu record(s) of type %s%X not converted\n", static_cast<unsigned long long>(count),
                     type >= 0x4000 ? "EMF+ 0x" : "EMF 0x", type);
    for (const auto& [type, count] : result.approximated)
        std::fprintf(stderr, "ic-emf2svg: %llu record(s) of type %s%X drawn approximately\n", static_cast<unsigned long long>(count),
                     type >= 0x4000 ? "EMF+ 0x" : "EMF 0x", type);
    if (result.viewMissesDrawing)
        std::fprintf(stderr, "ic-emf2svg: the view holds less than half of the drawing (%g,%g to %g,%g); its mapping is suspect\n",
                     result.drawn.left, result.drawn.top, result.drawn.right, result.drawn.bottom);
    // Input that ends early is still a result: the part converted has already been written, and
    // the exit code stays 0.
    if (!result.complete) std::fprintf(stderr, "ic-emf2svg: the records end early; converted what could be read\n");
    return 0;
}
