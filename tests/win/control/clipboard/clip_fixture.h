#pragma once
// The other side of the clipboard tests: the peer process (clip_peer.cpp) that reads or places
// formats as another application would, the test pictures, and rasters to compare what each
// side shows.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/win/support/control_fixture.h"

namespace wk::qzic::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::wstring& path);
// A picture written by make_corpus.py.
Bytes ClipCorpus(const wchar_t* name);
std::wstring ClipCorpusPath(const wchar_t* name);

// Runs the peer with `arguments` and returns its exit code; the control windows of this thread
// keep answering render requests while it runs.
int RunPeer(const std::wstring& arguments);

// Everything the peer found on the system clipboard.
struct PeerClipboard {
    std::vector<UINT> order;
    std::map<UINT, Bytes> data; // formats that had data
    bool Has(UINT format) const { return data.count(format) != 0; }
};
PeerClipboard PeerRead();
// The peer empties the clipboard and places `bytes` as `kind` (dib, dibv5, png, svg, emf,
// mfpict, bitmap; see clip_peer.cpp for the layouts).
void PeerPlace(const wchar_t* kind, const Bytes& bytes);

UINT Registered(const wchar_t* name);

// The natural size (1129 with wParam 0).
SIZE NaturalSizeOf(HWND control);

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// The control painted through WM_PRINTCLIENT into a canvas of its natural size.
Raster PaintOf(HWND control);
// The peer's 24-bit raster layout (width, height, padded rows).
Raster RasterOfPeerBitmap(const Bytes& bytes);
// Metafiles played into a window-coloured canvas of the given size.
Raster PlayEmf(const Bytes& bits, int width, int height);
Raster PlayMetafilePict(const Bytes& record, int width, int height);
// A bitmap handle read back as a raster.
Raster RasterOfBitmap(HBITMAP bitmap);

// Pixels in which the rasters differ by more than `tolerance` in a channel; a size mismatch
// counts every pixel.
int Differences(const Raster& a, const Raster& b, int tolerance = 0);

// The peer's raster layout of a picture of `width` × `height` filled by `pixel`.
Bytes PeerRaster(int width, int height, COLORREF (*pixel)(int x, int y));

// A control of the DLL in a parent, large enough for the test pictures.
class ClipboardTest : public ControlTest {
protected:
    void SetUp() override {
        ::OpenClipboard(nullptr);
        ::EmptyClipboard();
        ::CloseClipboard();
        ::ICClearInternalClipboard();
        window = CreateControl(1, RECT{0, 0, 200, 200});
        ASSERT_NE(window, nullptr);
    }
    HWND window = nullptr;
};

} // namespace wk::qzic::test
