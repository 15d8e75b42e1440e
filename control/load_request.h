#pragma once
// Message 1626: load a picture from an open file handle or from memory.
#include <windows.h>

#include <cstdint>
#include <span>

namespace wk::qzic {

class ImageControl;

LRESULT OnLoadRequest(ImageControl& control, WPARAM, LPARAM request);

// Bytes read from a file or a block, loaded into an emptied control: a transfer block as such,
// anything else by its signature.
void LoadBytes(ImageControl& control, std::span<const std::uint8_t> bytes);

} // namespace wk::qzic
