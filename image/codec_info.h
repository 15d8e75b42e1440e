#pragma once
// The descriptor of one codec: a built-in format row, an installed imaging codec, or both.
#include "image/format_key.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic {

enum class CodecOrigin : std::uint32_t {
    ImagingOnly = 0, // known only from the imaging component
    Table = 1,       // a row of the built-in table
    TableAndInstalled = 2,
    Hidden = 3,      // listed but never shown in filters and not counted
};

struct CodecInfo {
    GUID classId{};   // decoder class in the decoder list, encoder class in the encoder list
    GUID container{};
    GUID vendor{};
    std::uint32_t position = 0;
    CodecOrigin origin = CodecOrigin::ImagingOnly;
    std::wstring name;
    std::vector<std::wstring> extensions; // each starts with ".", ASCII lower case
    std::vector<std::wstring> mimeTypes;
    FormatKey key;
    std::uint32_t lossless = 0;
    bool builtIn = false; // filters show every extension of a built-in entry

    void Clear() { *this = CodecInfo{}; }
    bool Visible() const noexcept { return origin != CodecOrigin::Hidden; }
};

using CodecList = std::vector<CodecInfo>;

} // namespace wk::qzic
