#include "exchange/data_items.h"

namespace wk::qzic {

// Each list is read front to back until its data ends, an item header does not fit, an item
// claims more than remains, or an end mark (kind 0) arrives; the items read so far stay. A group
// (kind 5) is taken only when the list it is in begins with a head (kind 6), and a head only when
// its header carries GroupTag; everything else that is not a name or an extension is stepped over.
void ParseItemList(ItemList& list, ByteSpan data) {
    list.clear();
    if (!data.data()) return;

    struct Pending {
        ItemList* list;
        ByteSpan rest;
    };
    std::vector<Pending> pending{{&list, data}};
    while (!pending.empty()) {
        Pending& current = pending.back();
        ByteSpan& rest = current.rest;
        ItemList& into = *current.list;
        if (rest.size() < ItemHeaderSize) {
            pending.pop_back();
            continue;
        }
        const ItemHeader header = ReadItemHeader(rest.data());
        if (header.size > rest.size() - ItemHeaderSize || header.kind == item_kind::End) {
            pending.pop_back();
            continue;
        }
        const ByteSpan payload = rest.subspan(ItemHeaderSize, header.size);
        rest = rest.subspan(ItemHeaderSize + header.size);

        switch (header.kind) {
        case item_kind::FileName:
            into.push_back(std::make_shared<FileNameDataItem>(payload));
            break;
        case item_kind::FileExtension:
            into.push_back(std::make_shared<FileExtensionDataItem>(payload));
            break;
        case item_kind::DataTransfer:
            if (!into.empty() && into.front()->kind() == item_kind::Head) {
                auto group = std::make_shared<DataTransferDataItem>(payload);
                into.push_back(group);
                // `current` may move when the stack grows; it is not used after this point.
                pending.push_back({&group->items(), payload});
            }
            break;
        case item_kind::Head:
            if (header.tag == GroupTag) into.push_back(std::make_shared<DTHeadDataItem>(payload));
            break;
        default:
            break;
        }
    }
}

std::shared_ptr<DataTransferDataItem> BuildTransferGroup(const HeadRecord& head, std::wstring fileName,
                                                        std::wstring_view firstExtension) {
    ItemList items{
        std::make_shared<DTHeadDataItem>(head),
        std::make_shared<FileNameDataItem>(std::move(fileName)),
        std::make_shared<FileExtensionDataItem>(std::wstring(WithoutDot(firstExtension))),
    };
    return std::make_shared<DataTransferDataItem>(std::move(items));
}

} // namespace wk::qzic
