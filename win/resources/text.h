#pragma once
// Text helpers at the boundary: 8-bit text is in the active ANSI code page; extensions compare
// in ASCII lower case.
#include <cstddef>
#include <string>

namespace wk::qzic {

// MultiByteToWideChar / WideCharToMultiByte with CP_ACP and no flags. With capacity 0 they
// return the length needed; otherwise the number of units written (0 on failure).
int ToWide(const char* bytes, int count, wchar_t* out, int capacity) noexcept;
int ToAnsi(const wchar_t* text, int count, char* out, int capacity) noexcept;
std::wstring ToWide(const std::string& bytes);
std::string ToAnsi(const std::wstring& text);

// Length of a NUL-terminated string, -1 for null.
long long Length(const char* text) noexcept;
long long WideLength(const wchar_t* text) noexcept;

// Shortens the string to its first NUL, if any.
void CutAtNul(std::wstring& text) noexcept;
void CutAtNul(std::string& text) noexcept;

// Lower-cases A to Z in place; true when anything changed.
bool AsciiLower(std::wstring& text) noexcept;
bool AsciiLower(std::string& text) noexcept;

} // namespace wk::qzic
