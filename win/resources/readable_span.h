#pragma once
// Checks on memory the host hands over by pointer, so that a short or freed record is never
// read past its end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace wk::qzic {

// Bytes from `address` to the end of its memory region when that region is committed and
// readable; 0 for null, free, reserved, no-access, guard or execute-only memory.
std::uint64_t ReadableSpan(const void* address) noexcept;

// The same for writing (the region must also be writable).
std::uint64_t WritableSpan(void* address) noexcept;

// True when all `count` bytes from `address` are readable, following consecutive regions.
bool IsReadable(const void* address, std::size_t count) noexcept;

// Copies a NUL-terminated UTF-16 string from host memory; false (with `out` empty or partial)
// when its memory ends before the NUL.
bool ReadableText(const wchar_t* text, std::wstring& out);

} // namespace wk::qzic
