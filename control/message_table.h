#pragma once
// One row per message the control answers. The table (message_table.cpp) is the map from a
// message to its handler.
#include <windows.h>

#include <span>

namespace wk::qzic {

class ImageControl;

using MessageHandler = LRESULT (*)(ImageControl& control, WPARAM wParam, LPARAM lParam);

struct MessageRoute {
    UINT message;
    MessageHandler handler;
};

// Sorted by message number.
std::span<const MessageRoute> MessageTable() noexcept;

} // namespace wk::qzic
