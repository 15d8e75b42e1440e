// Feeds arbitrary bytes to both entry points of the TIFF engine, each on its own copy since the
// decoder may patch its input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tiff/tiff_decoder.h"

namespace tiff = wk::qzic::tiff;

namespace {
// Keeps single inputs fast: a 256 KB raw buffer and raster are plenty for inputs of a few KB,
// every decoder path is reached with images of that size, and the slowest conversion (samples of
// odd widths read bit by bit) stays well under a second per input under the sanitizers.
constexpr std::uint64_t kMaxBytes = 256u << 10;

struct Outcome {
    tiff::Result result;
    tiff::ImageInfo info;
    std::vector<std::uint8_t> raster;
};

Outcome Decode(const std::uint8_t* data, std::size_t size, bool streamRows) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Outcome o;
    const auto allocate = [&](std::uint32_t, std::uint32_t height, std::size_t stride) -> std::uint8_t* {
        if (stride != 0 && height > kMaxBytes / stride) return nullptr;
        o.raster.assign(stride * height, 0);
        return o.raster.data();
    };
    o.result = tiff::DecodeTiff(bytes, o.info, allocate, tiff::Limits{kMaxBytes, streamRows});
    return o;
}

// Measuring and streaming cost two more passes over the input; one input in kCrossCheckEvery
// (chosen by a hash of its bytes, so that a finding reproduces) takes them, which keeps the
// target at the byte-format targets' pace while every decoder path is still cross-checked.
constexpr std::uint32_t kCrossCheckEvery = 8;

bool CrossChecked(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % kCrossCheckEvery == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome whole = Decode(data, size, false);
    if (!CrossChecked(data, size)) return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    tiff::ImageInfo info;
    const tiff::Result measured = tiff::ReadTiffInfo(bytes, info, tiff::Limits{kMaxBytes});
    // The decoded image must not depend on whether rows stream through the window, and both
    // entry points must agree on the image they chose.
    const Outcome streamed = Decode(data, size, true);
    if (streamed.result != whole.result) __builtin_trap();
    if (streamed.result == tiff::Result::Ok && streamed.raster != whole.raster) __builtin_trap();
    if (streamed.result == tiff::Result::Ok && measured == tiff::Result::Ok &&
        (streamed.info.width != info.width || streamed.info.height != info.height)) {
        __builtin_trap();
    }
    return 0;
}
