// Decodes a TIFF with the control's own engine and writes the 24-bit result as binary PPM (P6).
// Exit 0 on success; otherwise prints the engine's result code and exits non-zero.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "formats/tiff/tiff_decoder.h"

namespace tiff = wk::qzic::tiff;

// Returns 1 when the decoder refuses the picture and 2 for wrong usage or trouble with a file, so
// a script can tell the two apart.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ic-tiff2ppm IN.tif OUT.ppm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ic-tiff2ppm: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<std::uint8_t> raster;
    tiff::ImageInfo info;
    // The decoder asks for its output buffer through this callback once it can name the height and
    // stride. `raster` owns the memory and must not be resized while the decoder holds the
    // pointer. Bytes the decoder leaves unwritten stay 0.
    const tiff::Result result = tiff::DecodeTiff(data, info, [&](std::uint32_t, std::uint32_t height, std::size_t stride) {
        raster.assign(stride * height, 0);
        return raster.data();
    });
    if (result != tiff::Result::Ok) {
        std::fprintf(stderr, "ic-tiff2ppm: %s: result %u\n", argv[1], static_cast<unsigned>(result));
        return 1;
    }

    const std::size_t stride = tiff::BgrStride(info.width);
    // Starting with a std::size_t makes the whole product use that type instead of overflowing 32
    // bits on a large picture.
    std::vector<std::uint8_t> rgb(std::size_t{3} * info.width * info.height);
    // Source rows begin `stride` bytes apart, while P6 rows are packed. Reading at 2 - c swaps BGR
    // to RGB: red (c = 0) comes from byte 2 of the pixel.
    for (std::size_t y = 0; y < info.height; ++y)
        for (std::size_t x = 0; x < info.width; ++x)
            for (std::size_t c = 0; c < 3; ++c) rgb[(y * info.width + x) * 3 + c] = raster[y * stride + x * 3 + 2 - c];

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "ic-tiff2ppm: cannot write %s\n", argv[2]);
        return 2;
    }
    std::fprintf(out, "P6\n%u %u\n255\n", info.width, info.height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    // Buffered data may reach the disk only in fclose, so its result counts too. It stands first
    // so that the file is closed even after a short write.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "ic-tiff2ppm: writing %s failed\n", argv[2]);
        return 2;
    }
    return 0;
}
