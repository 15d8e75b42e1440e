#pragma once
// The exchange formats inside the DLL: 8-bit text in the active ANSI code page (CP_ACP, no
// conversion flags) and formats named through the built-in extension table.
#include "exchange/code_page.h"

namespace wk::qzic {

const CodePage& ActiveCodePage() noexcept;
ExtensionLookup BuiltInExtensions() noexcept;

} // namespace wk::qzic
