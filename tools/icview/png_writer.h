#pragma once
// Writes 24-bit BGR pixels as a PNG file through the Windows Imaging Component.
#include <windows.h>

#include <cstdint>
#include <string>

namespace icview {

struct BgrPixels {
    const std::uint8_t* bits = nullptr; // top-down rows
    UINT width = 0;
    UINT height = 0;
    UINT stride = 0;
};

// S_OK, or the first failing result.
HRESULT WritePng(const std::wstring& path, const BgrPixels& pixels);

} // namespace icview
