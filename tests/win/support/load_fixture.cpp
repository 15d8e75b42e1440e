/*
 * Supplies the loading tests with input and carries it to a control. Bytes come from corpus files,
 * from metafiles recorded on the spot through GDI, or from block builders that lay out headers and
 * items by hand. LoadFromMemory and LoadFromFile each fill a request and pass it to Send, which
 * delivers ICM_LOAD synchronously, so buffers and file handles need to last only until the call
 * returns. A corpus file that cannot be opened throws instead of yielding an empty picture.
 */
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/test_paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wk::qzic::test {

std::wstring CorpusPath(const wchar_t* name) {
    // Widening goes char by char, which is right for ASCII folder names only.
    std::string dir = LoadCorpusRoot;
    return std::wstring(dir.begin(), dir.end()) + L"/" + name;
}

std::vector<std::uint8_t> ReadCorpus(const wchar_t* name) {
    std::ifstream in(std::filesystem::path(CorpusPath(name)), std::ios::binary);
    if (!in) throw std::runtime_error("missing corpus file");
    return {std::istreambuf_iterator<char>(in), {}};
}

namespace {
// A WMF leaves the viewport to whoever plays it; an EMF records device pixels, so its window
// maps one to one onto the viewport.
void Draw(HDC dc, bool enhanced) {
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, 40, 30, nullptr);
    if (enhanced) ::SetViewportExtEx(dc, 40, 30, nullptr);
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 128, 255));
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::Rectangle(dc, 5, 5, 35, 25);
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
}
} // namespace

// The first call to GetMetaFileBitsEx has no buffer and returns the size; the second fills a
// vector of that size. The bits are a copy, so the metafile can be deleted before returning.
std::vector<std::uint8_t> RecordedWmf() {
    HDC dc = ::CreateMetaFileW(nullptr);
    Draw(dc, false);
    HMETAFILE wmf = ::CloseMetaFile(dc);
    std::vector<std::uint8_t> bits(::GetMetaFileBitsEx(wmf, 0, nullptr));
    ::GetMetaFileBitsEx(wmf, static_cast<UINT>(bits.size()), bits.data());
    ::DeleteMetaFile(wmf);
    return bits;
}

// Puts the 22-byte placeable header before plain WMF bits. The bounding box starts at (0, 0), so
// width and height serve as its right and bottom edges, measured in units of which unitsPerInch
// make an inch.
std::vector<std::uint8_t> PlaceableWmf(const std::vector<std::uint8_t>& bits, std::int16_t width,
                                       std::int16_t height, std::uint16_t unitsPerInch) {
    std::uint16_t words[11] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(height), unitsPerInch, 0, 0, 0};
    // The last word is the XOR of the ten before it, so it has to be computed after they are all
    // set.
    for (int i = 0; i < 10; ++i) words[10] ^= words[i];
    std::vector<std::uint8_t> out(22);
    std::memcpy(out.data(), words, 22);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

std::vector<std::uint8_t> RecordedEmf() {
    HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Draw(dc, true);
    HENHMETAFILE emf = ::CloseEnhMetaFile(dc);
    std::vector<std::uint8_t> bits(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), bits.data());
    ::DeleteEnhMetaFile(emf);
    return bits;
}

// Fields not written here stay zero. The extension takes at most four bytes at offset 20; a
// shorter one is padded with zeros, and one of four characters has no terminator.
std::vector<std::uint8_t> BlockHeader(std::uint16_t version, std::uint32_t blockSize, std::int16_t nameLength,
                                      std::int16_t gap, const char* extension) {
    std::vector<std::uint8_t> h(24);
    std::memcpy(&h[2], &version, 2);
    std::memcpy(&h[4], &blockSize, 4);
    std::memcpy(&h[16], &nameLength, 2);
    std::memcpy(&h[18], &gap, 2);
    std::memcpy(&h[20], extension, std::min<std::size_t>(std::strlen(extension), 4));
    return h;
}

// The block size counts the header, the two zero bytes that resize adds and the data: ten bytes of
// data give 24 + 2 + 10 = 36.
std::vector<std::uint8_t> BlockByValue(const std::vector<std::uint8_t>& data, const char* extension) {
    auto block = BlockHeader(120, static_cast<std::uint32_t>(26 + data.size()), 0, 0, extension);
    block.resize(26);
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// Builds the block front to back and fills in its size last, once every part is in place. For
// "a.bmp" the name length is 6 with its terminator, and the item's length is 2 * 6 = 12 bytes. The
// total is 24 header + 5 name + 3 zeros + 12 item head + 12 wide name + 12 end mark = 68. The path
// should be ASCII, as each character is narrowed to one byte for the ANSI name.
std::vector<std::uint8_t> BlockByReference(const std::wstring& path) {
    const std::string ansi(path.begin(), path.end());
    const auto d = static_cast<std::int16_t>(ansi.size() + 1);
    std::vector<std::uint8_t> block = BlockHeader(220, 0, d, 0, "");
    block.insert(block.end(), ansi.begin(), ansi.end());
    block.insert(block.end(), {0, 0, 0});
    const std::uint32_t item[3] = {1, static_cast<std::uint32_t>(2 * (path.size() + 1)), 0};
    block.insert(block.end(), reinterpret_cast<const std::uint8_t*>(item), reinterpret_cast<const std::uint8_t*>(item + 3));
    // Adding L'\0' makes the loop write the terminator too, each character low byte first.
    for (wchar_t c : path + L'\0') block.insert(block.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    block.insert(block.end(), 12, 0); // end mark
    const auto size = static_cast<std::uint32_t>(block.size());
    std::memcpy(&block[4], &size, 4);
    return block;
}

namespace {
// Flags are read after the send, from the same record the control was given, so they show what it
// left there.
LRESULT Send(HWND control, ICLoadRequest& request, DWORD* flags) {
    request.size = sizeof request;
    const LRESULT result = ::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request));
    if (flags) *flags = request.flags;
    return result;
}
} // namespace

LRESULT LoadFromMemory(HWND control, const void* data, std::uint32_t length, DWORD* flags) {
    ICLoadRequest request{};
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    request.data = reinterpret_cast<std::uintptr_t>(data);
    request.length = length;
    return Send(control, request, flags);
}

// The handle stays owned here and is closed after the synchronous send, whatever the result was.
LRESULT LoadFromFile(HWND control, const std::wstring& path, DWORD* flags) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open corpus file");
    ICLoadRequest request{};
    request.file = reinterpret_cast<std::uintptr_t>(file);
    const LRESULT result = Send(control, request, flags);
    ::CloseHandle(file);
    return result;
}

// GetTempFileNameW with a zero number also creates the file, which reserves the name. The stream
// closes at the end of the constructor, so the bytes are written out before a test opens the path.
TempFile::TempFile(const std::vector<std::uint8_t>& bytes) {
    wchar_t dir[MAX_PATH], name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, L"qzl", 0, name);
    path_ = name;
    std::ofstream out(std::filesystem::path(path_), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempFile::~TempFile() { ::DeleteFileW(path_.c_str()); }

} // namespace wk::qzic::test
