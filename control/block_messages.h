#pragma once
// The transfer-block messages (2024 to 2027, 2029) and the picture-source message (1624). The
// readers are in block_load_file.cpp (2026) and block_load_memory.cpp (2027).
#include <windows.h>

namespace wk::qzic {

class ImageControl;

LRESULT OnSaveBlock(ImageControl& control, WPARAM flags, LPARAM destination);     // 2024
LRESULT OnBlockSize(ImageControl& control, WPARAM flags, LPARAM);                 // 2025
LRESULT OnLoadBlockFile(ImageControl& control, WPARAM file, LPARAM displaySize);  // 2026
LRESULT OnLoadBlock(ImageControl& control, WPARAM, LPARAM block);                 // 2027
LRESULT OnSaveBlockFile(ImageControl& control, WPARAM file, LPARAM flags);        // 2029
LRESULT OnGetSource(ImageControl& control, WPARAM capacity, LPARAM buffer);       // 1624

} // namespace wk::qzic
