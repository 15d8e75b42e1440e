// Parses arbitrary bytes as an item list, then writes the parsed tree back: the measured size
// must equal the written one, and nothing may be read or written out of bounds.
#include <cstdlib>
#include <vector>

#include "exchange/data_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic;
    const std::vector<std::uint8_t> copy(data, data + size); // exact bounds for ASan
    ItemList list;
    ParseItemList(list, ByteSpan(copy.data(), copy.size()));
    const DataTransferDataItem root(list);
    const std::size_t measured = root.Serialize(nullptr);
    std::vector<std::uint8_t> out(measured);
    if (root.Serialize(out.data()) != measured) std::abort();
    return 0;
}
