#pragma once
// File-dialog filter lists: double-NUL-terminated UTF-16 text in a GMEM_FIXED block that the
// caller frees with GlobalFree.
#include "image/codec_info.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace wk::qzic {

enum class FilterMode { Import, Export };

// The filter text of a codec list, final NUL included.
std::wstring FilterText(const CodecList& list, FilterMode mode);

// The blocks that GetFilterStringsW and GetImageExportFiltersW hand out; the fixed fallback
// lists when the codec lists cannot be built.
HGLOBAL ImportFilters();
HGLOBAL ExportFilters(std::uint32_t imageFormat);

} // namespace wk::qzic
