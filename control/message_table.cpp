#include "control/message_table.h"

#include "control/core_messages.h"

namespace wk::qzic {

namespace {

// Keep sorted by message number.
constexpr MessageRoute routes[] = {
    {0x0465, OnReservedMessage}, // 1125
    {0x0466, OnGetStyle},        // 1126
    {0x0467, OnReservedMessage}, // 1127
    {0x046C, OnReservedMessage}, // 1132
    {0x046D, OnReservedMessage}, // 1133
};

} // namespace

std::span<const MessageRoute> MessageTable() noexcept { return routes; }

} // namespace wk::qzic
