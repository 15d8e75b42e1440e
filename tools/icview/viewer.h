#pragma once
// `icview FILE`: a window showing the picture. Keys: + and - zoom, F switches fit mode,
// D steps the DPI override (none, 120, 144, 192), Ctrl+S saves through a file dialog, Esc quits.
#include <string>

namespace icview {

int View(const std::wstring& path);

} // namespace icview
