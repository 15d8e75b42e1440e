// Groups nest without limit in what a reader is handed, so every walk over a group's tree keeps
// its own stack on the heap: a hostile block of a few megabytes must not exhaust the thread's stack.
#include "exchange/data_items.h"

namespace wk::qzic {

namespace {
const DataTransferDataItem* AsGroup(const ICDataItem* item) noexcept {
    return dynamic_cast<const DataTransferDataItem*>(item);
}
} // namespace

DataTransferDataItem::~DataTransferDataItem() {
    // Children whose last owner is this tree are emptied before they die, so no destructor
    // below this one has anything left to release recursively.
    ItemList pending = std::move(items_);
    while (!pending.empty()) {
        std::shared_ptr<ICDataItem> item = std::move(pending.back());
        pending.pop_back();
        if (item.use_count() != 1) continue;
        if (auto* group = dynamic_cast<DataTransferDataItem*>(item.get())) {
            for (auto& child : group->items_) pending.push_back(std::move(child));
            group->items_.clear();
        }
    }
}

std::size_t DataTransferDataItem::Serialize(std::uint8_t* target) const {
    // One pass in list order: a group's header is written once its children have been placed
    // behind it and its size is known.
    struct Open {
        const DataTransferDataItem* group;
        std::size_t next;
        std::size_t headerAt;
    };
    std::vector<Open> open;
    std::size_t position = 0;
    auto enter = [&](const DataTransferDataItem* group) {
        if (group->items_.empty()) return;
        open.push_back({group, 0, position});
        position += ItemHeaderSize;
    };
    enter(this);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.group->items_.size()) {
            const auto payload = static_cast<std::uint32_t>(position - top.headerAt - ItemHeaderSize);
            if (target) WriteItemHeader(target + top.headerAt, {item_kind::DataTransfer, payload, GroupTag});
            open.pop_back();
            continue;
        }
        const ICDataItem* child = top.group->items_[top.next++].get();
        if (const DataTransferDataItem* group = AsGroup(child)) {
            enter(group);
        } else {
            position += child->Serialize(target ? target + position : nullptr);
        }
    }
    return position;
}

void DataTransferDataItem::Parse() {
    ParseItemList(items_, payloadBytes());
}

} // namespace wk::qzic
