#pragma once
// Saving tests: a control of the static library with a picture loaded through 1626, requests of
// message 1627 for each destination, and the control's own decoded pixels to compare against.
#include "control/image_control.h"
#include "include/qz34_ic.h"
#include "tests/win/support/control_fixture.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {

// The picture files of the saving tests (make_corpus.py), and the folder the round trips write
// their results to for the outside decoders (check_round_trip.py).
std::wstring SaveCorpus(const wchar_t* name);
std::wstring ResultFolder();

// A request with every pointer empty and no file handle.
ICSaveRequest SaveRequest(int format, std::uint32_t flags = 0);

struct SaveOutcome {
    LRESULT result = 0;
    DWORD code = 0;   // the error code read after the request, 0 without one
    DWORD length = 0; // offset 18 afterwards
    DWORD flags = 0;  // offset 44 afterwards
};
SaveOutcome Send(HWND control, ICSaveRequest request);

// Prepare, then copy-out with a buffer of the prepared size: the raw encoded bytes, or with
// `block` the TransferBlock. Empty, with the failing outcome in `outcome`, on failure.
std::vector<std::uint8_t> PrepareAndCopy(HWND control, ICSaveRequest request, bool block = false,
                                         SaveOutcome* outcome = nullptr);
// The TransferBlock written to a fresh file through the file-handle destination.
std::vector<std::uint8_t> SaveThroughHandle(HWND control, ICSaveRequest request);

// 24-bit pixels of a top-down DIB section, rows without padding.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgr;
    friend bool operator==(const Pixels&, const Pixels&) = default;
};
Pixels PixelsOfBitmap(HBITMAP bitmap);
// The control's decoded bitmap of its raster picture (built for the call when missing).
Pixels DecodedPixels(HWND control);
// Writes binary PPM (RGB).
void WritePpm(const std::wstring& path, const Pixels& pixels);

std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path);
void WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

class SaveTest : public ControlTest {
protected:
    // A control at 100 x 100 holding the file (loaded through its handle).
    HWND Holding(const std::wstring& path);
    HWND HoldingBytes(const std::vector<std::uint8_t>& bytes);
};

} // namespace wk::qzic::test
