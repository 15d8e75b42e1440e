#pragma once
// The "IC34" window class and the library's module instance.
#include <windows.h>

namespace wk::qzic {

HINSTANCE ModuleInstance() noexcept;

// Process attach: remembers the module, registers the class and prepares the clipboard support.
bool AttachLibrary(HINSTANCE module) noexcept;
// Process detach: unregisters the class and clears the process-wide state.
void DetachLibrary() noexcept;

} // namespace wk::qzic
