// Reads arbitrary bytes as a TransferBlock; a block that reads is written again from what was
// found and must read back the same.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "exchange/transfer_block.h"
#include "tests/fuzz/fuzz_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic;
    const std::vector<std::uint8_t> copy(data, data + size);
    const fuzz::Latin1 ansi;
    const auto info = ReadTransferBlock(ByteSpan(copy.data(), copy.size()), ansi, fuzz::Extension);
    if (!info) return 0;

    static constexpr const wchar_t* Extensions[] = {L"", L".bmp", L".tif", L".wmf", L".png",
                                                    L".jpg", L".gif", L".emf", L".svg"};
    const std::wstring name = info->fileName.substr(0, info->fileName.find(L'\0'));
    TransferContent content;
    content.encoded = info->data;
    content.fileName = name;
    content.firstExtension = Extensions[info->format];
    content.ownBytes = true;
    content.scaling = info->scaling;
    const std::uint64_t measured = MeasureTransferBlock(content, info->version, ansi);
    std::vector<std::uint8_t> block(measured);
    if (WriteTransferBlock(content, block, info->version, ansi) != measured) std::abort();
    if (measured == 0) return 0;
    const auto again = ReadTransferBlock(block, ansi, fuzz::Extension);
    if (!again || again->scaling != info->scaling || again->version != info->version) std::abort();
    if (!info->data.empty() && !std::equal(again->data.begin(), again->data.end(), info->data.begin(), info->data.end()))
        std::abort();
    // A name the code page cannot take leaves the name area empty, and such a block reads as one by value.
    const bool named = !ansi.ToAnsi(name).empty();
    if (info->data.empty() && named && (again->fileName != name || (info->format && again->format != info->format)))
        std::abort();
    return 0;
}
