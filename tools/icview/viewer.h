#pragma once
// `icview FILE`: a window showing the picture. Keys: + and - zoom, F switches fit mode,
// D steps the DPI override (none, 120, 144, 192), Ctrl+S saves through a file dialog, Esc quits.
// The editing keys (Ctrl+C, Ctrl+X, Ctrl+V, Delete, and Ctrl/Shift+Insert, Shift+Delete) go to the
// control, which has the focus and carries them out itself.
#include <string>

namespace icview {

int View(const std::wstring& path, int page = 1);

} // namespace icview
