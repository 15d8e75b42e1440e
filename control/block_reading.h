#pragma once
// What the two block readers (2026 from a file handle, 2027 from memory) share: the header
// checks, the format named by an extension, item texts, and the steps that finish a load.
#include "image/block_header.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wk::qzic {

class ImageControl;

inline constexpr std::uint32_t ItemEnd = 0, ItemFileName = 1, ItemExtension = 3, ItemGroup = 5, ItemHead = 6;

// The header with its reserved field, version, size and signs checked.
BlockHeader CheckedHeader(const std::uint8_t* bytes);

// Selects the built-in format an extension names, or no format.
void SelectExtension(ImageControl& control, std::string extension);
void SelectWideExtension(ImageControl& control, std::wstring_view extension);
// The header's extension field up to its NUL, at most `atMost` bytes.
std::string HeaderExtension(const BlockHeader& h, std::size_t atMost);

// Text of a UTF-16 payload up to its first NUL; whether the payload holds one.
std::wstring Utf16Text(const std::uint8_t* payload, std::size_t bytes);
bool HasNul(const std::uint8_t* payload, std::size_t bytes);

void Refresh(ImageControl& control);
// The display size a loaded block asks for (twips first, then percentages).
void ApplyBlockScaling(ImageControl& control, const BlockHeader& h);
// The display size into two i32 at `out`, when given and writable.
void WriteDisplaySize(ImageControl& control, LPARAM out);

} // namespace wk::qzic
