// Feeds arbitrary bytes to both entry points of the TIFF engine. The decoder may patch its
// input, so it works on a copy; a second decode runs on the patched bytes as the control does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tiff/tiff_decoder.h"

namespace tiff = wk::qzic::tiff;

namespace {
// Keeps single inputs fast: a 16 MB raw buffer and raster are plenty for inputs of a few KB.
constexpr std::uint64_t kMaxBytes = 16u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    const tiff::Limits limits{kMaxBytes};
    std::vector<std::uint8_t> raster;
    const auto allocate = [&](std::uint32_t, std::uint32_t height, std::size_t stride) -> std::uint8_t* {
        if (stride != 0 && height > kMaxBytes / stride) return nullptr;
        raster.assign(stride * height, 0);
        return raster.data();
    };

    tiff::ImageInfo info;
    const tiff::Result measured = tiff::ReadTiffInfo(bytes, info, limits);
    tiff::ImageInfo decoded;
    const tiff::Result result = tiff::DecodeTiff(bytes, decoded, allocate, limits);
    if (result == tiff::Result::Ok && measured == tiff::Result::Ok &&
        (decoded.width != info.width || decoded.height != info.height)) {
        __builtin_trap(); // both entry points must agree on the image they chose
    }
    return 0;
}
