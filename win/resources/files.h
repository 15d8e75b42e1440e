#pragma once
// File reading and writing with the library's file error codes. Paths are UTF-16.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

class ByteBlock;

bool FileIsReadable(const wchar_t* path) noexcept;

// Reads `count` bytes in pieces of at most 4 GiB. A short read fails unless `counted` is given,
// which then receives the number of bytes read. On failure throws `code`, or returns false when
// `code` is 0.
bool ReadExact(HANDLE file, void* buffer, std::uint64_t count, std::uint32_t code, std::uint64_t* counted = nullptr);
// The same for writing; any short write fails.
bool WriteExact(HANDLE file, const void* buffer, std::uint64_t count, std::uint32_t code);

// Reads a whole file into `block`. An empty file or an unreadable size throws codes::FileSize.
void ReadFileByHandle(HANDLE file, ByteBlock& block);
void ReadFileByName(const wchar_t* path, ByteBlock& block);
// Creates (or replaces) the file, creating its folders first. The bytes are written to a
// temporary file in the same folder that replaces the target only once complete, so a failure
// (codes::EmptyFileName, codes::FolderCreate for the folders, codes::FileCreate for creation or
// replacement, codes::FileWrite) leaves an existing file unchanged.
void WriteFileByName(const void* data, std::uint64_t count, const wchar_t* path);

// Makes sure every folder of `path` exists; false when one cannot be made.
bool EnsureDirectory(const wchar_t* path);

} // namespace wk::qzic
