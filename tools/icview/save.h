#pragma once
// `icview --save OUT FILE`: FILE loaded through ICM_LOAD and written to OUT through ICM_SAVE, so
// that the demo host converts between every format the control reads and every one it writes.
#include <windows.h>

#include <optional>
#include <string>

namespace icview {

struct SaveOptions {
    std::wstring output;
    std::wstring input;
    int format = 0;           // export number; 0: from OUT's extension
    int quality = 100;
    int page = 1;             // 1-based: the page the save writes
    std::optional<SIZE> size; // the control's size, the picture fitted into it
    bool displayed = false;   // save at the size the control shows
};

// The export number an extension names (".png" 3 and so on), 0 for none.
int FormatOfPath(const std::wstring& path);

// Writes the control's picture to `path` (the control writes the file itself, by reference; a
// name without a known extension gets the format's). The error code on failure, 0 on success.
DWORD SavePicture(HWND control, const std::wstring& path, int format, int quality, bool displayed);

// Process exit code: 0, or 1 with a message on stderr.
int Save(const SaveOptions& options);

} // namespace icview
