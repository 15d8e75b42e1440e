// Feeds arbitrary bytes to both entry points of the TIFF engine, each on its own copy since the
// decoder may patch its input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tiff/tiff_decoder.h"
#include "formats/tiff/tiff_pages.h"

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

Outcome Decode(const std::uint8_t* data, std::size_t size, bool streamRows, std::uint32_t ifdOffset = 0) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Outcome o;
    const auto allocate = [&](std::uint32_t, std::uint32_t height, std::size_t stride) -> std::uint8_t* {
        if (stride != 0 && height > kMaxBytes / stride) return nullptr;
        o.raster.assign(stride * height, 0);
        return o.raster.data();
    };
    o.result = tiff::DecodeTiff(bytes, o.info, allocate, tiff::Limits{kMaxBytes, streamRows, ifdOffset});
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

// The pages of the chain: IFDs inside the file, in chain order, each listed once.
std::vector<tiff::TiffPage> CheckedPages(const std::uint8_t* data, std::size_t size) {
    const std::vector<tiff::TiffPage> pages = tiff::ListPages({data, size});
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].ifdOffset < 8 || pages[i].ifdOffset >= size) __builtin_trap();
        if (i > 0 && pages[i].ifdIndex <= pages[i - 1].ifdIndex) __builtin_trap();
    }
    return pages;
}

// Pages past the first that a cross-checked input decodes too.
constexpr std::size_t kPagesDecoded = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome whole = Decode(data, size, false);
    const std::vector<tiff::TiffPage> pages = CheckedPages(data, size);
    if (!CrossChecked(data, size)) return 0;
    for (std::size_t i = 1; i < pages.size() && i <= kPagesDecoded; ++i) Decode(data, size, false, pages[i].ifdOffset);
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
