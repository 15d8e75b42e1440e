/*
 * Saves a control's picture in different ways and brings the results back as bytes or pixels to
 * compare. Each save goes through Send, which works on its own copy of the request and returns the
 * fields the control wrote there. PrepareAndCopy saves into a buffer in two sends, and
 * SaveThroughHandle saves to a temporary file that it reads back. Pixels come from the control's
 * decoded bitmap with the row padding removed, and WritePpm can store them.
 */
#include "tests/win/support/save_fixture.h"
#include "tests/win/support/test_paths.h"

#include "image/decoded_bitmap.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/load_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wk::qzic::test {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

namespace {
std::wstring Widen(const char* text) {
    const std::string s(text);
    return std::wstring(s.begin(), s.end());
}
} // namespace

std::wstring SaveCorpus(const wchar_t* name) { return Widen(SaveCorpusRoot) + L"\\" + name; }

// The result of CreateDirectoryW is ignored because the folder may already exist. Only the last
// level is created, so its parent must be there.
std::wstring ResultFolder() {
    const std::wstring folder = Widen(SaveResultsRoot);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Starts with neither a file nor a buffer, which is the form PrepareAndCopy needs for its first
// send.
ICSaveRequest SaveRequest(int format, std::uint32_t flags) {
    ICSaveRequest request{};
    request.size = sizeof request;
    request.file = reinterpret_cast<ULONGLONG>(INVALID_HANDLE_VALUE);
    request.format = static_cast<WORD>(format);
    request.flags = flags;
    return request;
}

// Reading the error code first clears one left by an earlier call, so outcome.code belongs to this
// save. The request is passed by value, so the caller's record stays as it was and can be sent
// again.
SaveOutcome Send(HWND control, ICSaveRequest request) {
    ::GetICErrorCode();
    SaveOutcome outcome;
    outcome.result = ::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&request));
    outcome.code = ::GetICErrorCode();
    outcome.length = request.length;
    outcome.flags = request.flags;
    return outcome;
}

// The first send has no buffer and reports the length; the second repeats the request with a
// buffer of that size. If the first reports 1000, the vector has 1000 bytes and the second send is
// told so. The outcome is that of the last send made, so after an empty result it shows which
// answer ended the save. The caller must leave the buffer field null.
std::vector<std::uint8_t> PrepareAndCopy(HWND control, ICSaveRequest request, bool block, SaveOutcome* outcome) {
    if (!block) request.flags |= IC_SAVE_RAW_BYTES;
    SaveOutcome prepared = Send(control, request);
    if (outcome) *outcome = prepared;
    if (prepared.result != 1 || prepared.length == 0) return {};
    std::vector<std::uint8_t> bytes(prepared.length);
    request.buffer = reinterpret_cast<ULONGLONG>(bytes.data());
    request.length = prepared.length;
    const SaveOutcome copied = Send(control, request);
    if (outcome) *outcome = copied;
    if (copied.result != 1) return {};
    return bytes;
}

// The file is opened without sharing, so the handle has to be closed before ReadWholeFile can open
// it. The length reported by the control must equal the file's size, or the result is empty, just
// as for a failed save.
std::vector<std::uint8_t> SaveThroughHandle(HWND control, ICSaveRequest request) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"qzs", 0, path);
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    request.file = reinterpret_cast<ULONGLONG>(file);
    const SaveOutcome outcome = Send(control, request);
    ::CloseHandle(file);
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    ::DeleteFileW(path);
    if (outcome.result != 1 || outcome.length != bytes.size()) return {};
    return bytes;
}

Pixels PixelsOfBitmap(HBITMAP bitmap) {
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, and there would be no bits to read.
    if (::GetObjectW(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 24)
        throw std::runtime_error("not a 24-bit DIB section");
    Pixels pixels;
    pixels.width = section.dsBm.bmWidth;
    pixels.height = section.dsBm.bmHeight;
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    // The control's bitmaps are top-down; GDI reports their height as positive all the same.
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* line = bits + static_cast<std::size_t>(y) * section.dsBm.bmWidthBytes;
        // Copies width * 3 bytes of each row and leaves out the padding: at a width of 5, that is
        // 15 of 16 bytes.
        pixels.bgr.insert(pixels.bgr.end(), line, line + pixels.width * 3);
    }
    return pixels;
}

// The pixels are copied while the decoded object is still in scope, so the result does not depend
// on the bitmap afterwards.
Pixels DecodedPixels(HWND control) {
    const DecodedBitmapUse decoded(ObjectOf(control).image, DecodedKeep::ThisUse);
    return PixelsOfBitmap(decoded.get());
}

void WritePpm(const std::wstring& path, const Pixels& pixels) {
    std::vector<std::uint8_t> bytes;
    const std::string header = "P6\n" + std::to_string(pixels.width) + " " + std::to_string(pixels.height) + "\n255\n";
    bytes.assign(header.begin(), header.end());
    // PPM wants red first, so each triple is reversed. Testing i + 2 keeps the reads inside the
    // vector, even when it is empty.
    for (std::size_t i = 0; i + 2 < pixels.bgr.size(); i += 3) {
        bytes.push_back(pixels.bgr[i + 2]);
        bytes.push_back(pixels.bgr[i + 1]);
        bytes.push_back(pixels.bgr[i]);
    }
    WriteWholeFile(path, bytes);
}

// A file that cannot be opened gives the same empty vector as an empty file.
std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ADD_FAILURE is used because the ASSERT macros cannot return from a function with a result. The
// test is marked as failed, yet the caller still receives the window and goes on.
HWND SaveTest::Holding(const std::wstring& path) {
    HWND control = CreateControl(1, RECT{0, 0, 100, 100});
    if (LoadFromFile(control, path) != 1) ADD_FAILURE() << "the picture did not load";
    return control;
}

HWND SaveTest::HoldingBytes(const std::vector<std::uint8_t>& bytes) {
    HWND control = CreateControl(1, RECT{0, 0, 100, 100});
    if (LoadFromMemory(control, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 1)
        ADD_FAILURE() << "the picture did not load";
    return control;
}

} // namespace wk::qzic::test
