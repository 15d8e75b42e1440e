#pragma once
// `icview --snapshot` and `icview --paste`: the control draws itself through WM_PRINTCLIENT into
// a memory bitmap, which is written as a PNG.
#include <windows.h>

#include <optional>
#include <string>

namespace icview {

struct SnapshotOptions {
    std::wstring output;
    std::wstring input; // empty: paste whatever the clipboard holds instead of loading a file
    int zoom = 100;
    int page = 1; // 1-based
    std::optional<SIZE> size; // the control's size; its display size when not given
};

// Process exit code: 0, or 1 with a message on stderr.
int Snapshot(const SnapshotOptions& options);

} // namespace icview
