// Reads arbitrary bytes as an "IC Format" block; a block that reads writes again and reads back
// with the same name, format and scaling.
#include <cstdlib>
#include <vector>

#include "exchange/ic_format_block.h"
#include "tests/fuzz/fuzz_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic;
    const std::vector<std::uint8_t> copy(data, data + size);
    const fuzz::Latin1 ansi;
    const auto info = ReadICFormatBlock(ByteSpan(copy.data(), copy.size()), ansi, fuzz::Extension);
    if (!info) return 0;
    static constexpr const char* Defaults[] = {"", "bmp", "tif", "wmf", "png", "jpg", "gif", "emf", "svg"};
    const std::wstring name = info->fileName.substr(0, info->fileName.find(L'\0'));
    const auto block = WriteICFormatBlock(
        {name, Defaults[info->format], static_cast<ICScaling>(info->scalingMode), info->scaleA, info->scaleB}, ansi);
    const auto again = ReadICFormatBlock(block, ansi, fuzz::Extension);
    if (!again || again->fileName != name || again->format != info->format || again->scaleA != info->scaleA ||
        again->scaleB != info->scaleB || again->scalingMode != info->scalingMode)
        std::abort();
    return 0;
}
