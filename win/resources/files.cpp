/*
 * Moves whole files between disk and memory and turns failures into the library's error codes.
 * Both readers end in ReadWholeFile, which sizes the block from the file and fills it through
 * ReadExact. Saving makes the folders, writes and flushes a temporary file, closes it and then
 * moves it over the target, in that order, so the old file stays until its replacement is
 * complete.
 */
#include "win/resources/files.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "win/resources/global_buffer.h"
#include "win/resources/owners.h"

#include <shlwapi.h>

#include <algorithm>
#include <string>

namespace wk::qzic {

namespace {

constexpr std::uint64_t MaxPiece = 0xFFFFFFFFu;

// Serves both error styles: a non-zero code leaves by exception, code 0 gives the caller false.
bool Fail(std::uint32_t code) {
    if (code != 0) ThrowError(code);
    return false;
}

// Sharing reads only makes the open fail while another handle can write to the file, and keeps
// writers out until this handle closes.
UniqueFile OpenForReading(const wchar_t* path) noexcept {
    return UniqueFile(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The size is that of the whole file, but reading starts at the handle's current position. The
// handle must therefore stand at the start, or the read comes up short and throws FileRead.
void ReadWholeFile(HANDLE file, ByteBlock& block) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart <= 0) ThrowError(codes::FileSize);
    block.Assign(static_cast<std::uint64_t>(size.QuadPart));
    ReadExact(file, block.data(), block.size(), codes::FileRead);
}

} // namespace

bool FileIsReadable(const wchar_t* path) noexcept { return static_cast<bool>(OpenForReading(path)); }

bool ReadExact(HANDLE file, void* buffer, std::uint64_t count, std::uint32_t code, std::uint64_t* counted) {
    std::uint64_t done = 0;
    if (counted) *counted = 0;
    if (count == 0) return true;
    if (file == nullptr || file == INVALID_HANDLE_VALUE || buffer == nullptr) return Fail(code);
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        // ReadFile takes a 32-bit count, so 5 GiB (5368709120 bytes) is read as 4294967295 and
        // then 1073741825.
        const DWORD piece = static_cast<DWORD>(std::min(count - done, MaxPiece));
        DWORD got = 0;
        if (!::ReadFile(file, at + done, piece, &got, nullptr)) return Fail(code);
        done += got;
        if (counted) *counted = done;
        // A short piece counts as the end of the data. At the end of a file ReadFile succeeds with
        // 0 bytes, so without this exit the loop would never finish.
        if (got < piece) {
            if (counted) return true;
            return Fail(code);
        }
    }
    return true;
}

bool WriteExact(HANDLE file, const void* buffer, std::uint64_t count, std::uint32_t code) {
    if (count == 0) return true;
    if (file == nullptr || file == INVALID_HANDLE_VALUE || buffer == nullptr) return Fail(code);
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    for (std::uint64_t done = 0; done < count;) {
        const DWORD piece = static_cast<DWORD>(std::min(count - done, MaxPiece));
        DWORD put = 0;
        if (!::WriteFile(file, at + done, piece, &put, nullptr) || put != piece) return Fail(code);
        done += put;
    }
    return true;
}

void ReadFileByHandle(HANDLE file, ByteBlock& block) { ReadWholeFile(file, block); }

void ReadFileByName(const wchar_t* path, ByteBlock& block) {
    if (!path) return;
    UniqueFile file = OpenForReading(path);
    if (!file) ThrowError(codes::FileOpenRead);
    ReadWholeFile(file.get(), block);
}

void WriteFileByName(const void* data, std::uint64_t count, const wchar_t* path) {
    if (!path || !*path) ThrowError(codes::EmptyFileName);
    std::wstring folder(path);
    folder.push_back(L'\0'); // PathRemoveFileSpecW writes in place
    ::PathRemoveFileSpecW(folder.data());
    folder.resize(wcslen(folder.c_str()));
    if (!folder.empty() && !EnsureDirectory(folder.c_str())) ThrowError(codes::FolderCreate);
    // The bytes go to a new file beside the target, which replaces the target only when every
    // byte is written: a failed save leaves the old file as it was.
    wchar_t temporary[MAX_PATH + 1] = {};
    // Passing 0 makes the call pick a unique name and create the file, hence CREATE_ALWAYS below.
    // A bare file name leaves the folder empty, and the current directory is used.
    if (!::GetTempFileNameW(folder.empty() ? L"." : folder.c_str(), L"qzi", 0, temporary)) ThrowError(codes::FileCreate);
    struct RemoveUnlessMoved {
        const wchar_t* name;
        bool moved = false;
        ~RemoveUnlessMoved() {
            if (!moved) ::DeleteFileW(name);
        }
    } cleanup{temporary};
    {
        // The inner scope closes this handle before the move, and before cleanup deletes the file
        // when a write throws.
        UniqueFile file(::CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) ThrowError(codes::FileCreate);
        WriteExact(file.get(), data, count, codes::FileWrite);
        if (!::FlushFileBuffers(file.get())) ThrowError(codes::FileWrite);
    }
    if (!::MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ThrowError(codes::FileCreate);
    cleanup.moved = true;
}

bool EnsureDirectory(const wchar_t* path) {
    if (!path || !*path) return false;
    if (::PathIsDirectoryW(path)) return true;
    std::wstring segments(path);
    const std::size_t length = segments.size();
    // Separators become NULs so that c_str() ends at the current segment, and each turn puts one
    // back. For C:\a\b the loop tests C:\a, then C:\a\b, and then reaches the full length.
    std::replace_if(segments.begin(), segments.end(), [](wchar_t c) { return c == L'\\' || c == L'/'; }, L'\0');
    // The first segment (a drive such as "C:") is never tested; every longer prefix is.
    for (;;) {
        const std::size_t i = wcslen(segments.c_str());
        if (i >= length) return true;
        segments[i] = L'\\';
        const std::wstring prefix(segments.c_str());
        const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            ::CreateDirectoryW(prefix.c_str(), nullptr);
            return false;
        }
        // Only errors that point to a missing folder lead to creating it; after others, such as
        // access denied, the loop goes on to the next longer prefix.
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
            if (!::CreateDirectoryW(prefix.c_str(), nullptr)) return false;
            break;
        default:
            break;
        }
    }
}

} // namespace wk::qzic
