#pragma once
// Pictures for the loading tests (written by make_corpus.py) and requests that load them.
#include "include/qz34_ic.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {

std::wstring CorpusPath(const wchar_t* name);
std::vector<std::uint8_t> ReadCorpus(const wchar_t* name);

// Metafiles recorded by GDI: a filled rectangle on a 40 x 30 window.
std::vector<std::uint8_t> RecordedWmf();
std::vector<std::uint8_t> PlaceableWmf(const std::vector<std::uint8_t>& bits, std::int16_t width,
                                       std::int16_t height, std::uint16_t unitsPerInch);
std::vector<std::uint8_t> RecordedEmf();

// A 24-byte TransferBlock header.
std::vector<std::uint8_t> BlockHeader(std::uint16_t version, std::uint32_t blockSize, std::int16_t nameLength,
                                      std::int16_t gap, const char* extension);
// A block by value: header, two bytes of name area, the data.
std::vector<std::uint8_t> BlockByValue(const std::vector<std::uint8_t>& data, const char* extension = "");
// A version-220 block by reference: the ANSI name, then a file-name item and the end mark.
std::vector<std::uint8_t> BlockByReference(const std::wstring& path);

// Sends 1626 in its memory form; `flags` receives the record's flags word.
LRESULT LoadFromMemory(HWND control, const void* data, std::uint32_t length, DWORD* flags = nullptr);
// Sends 1626 in its file form with a fresh handle on the file.
LRESULT LoadFromFile(HWND control, const std::wstring& path, DWORD* flags = nullptr);

// A temporary file that is removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes);
    ~TempFile();
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace wk::qzic::test
