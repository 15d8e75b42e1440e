/*
 * Loads a file, or pastes the clipboard, into a hosted control, has the control draw itself into a
 * bitmap in memory and writes that as a PNG. Zoom and window size are settled before the bitmap is
 * made, because the bitmap takes the final size. A failing step ends the run with 1, except for an
 * error reported by the drawing, after which the PNG is still written.
 */
#include "tools/icview/snapshot.h"

#include "include/qz34_ic.h"
#include "tools/icview/host_window.h"
#include "tools/icview/png_writer.h"

#include <cstdio>

namespace icview {

namespace {

// A 24-bit top-down DIB section selected into its own memory DC.
class MemoryBitmap {
public:
    // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a stride of
    // 16.
    explicit MemoryBitmap(SIZE size) : size_(size), stride_(static_cast<UINT>((size.cx * 3 + 3) & ~3)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        // The negative height puts the top row first in memory.
        info.bmiHeader.biHeight = -size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = ::CreateCompatibleDC(nullptr);
        if (bitmap_ && dc_) previous_ = ::SelectObject(dc_, bitmap_);
    }
    // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    ~MemoryBitmap() {
        if (previous_) ::SelectObject(dc_, previous_);
        if (dc_) ::DeleteDC(dc_);
        if (bitmap_) ::DeleteObject(bitmap_);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    // previous_ is set only if the section and the DC both exist and the selection worked, so it
    // stands for the whole set-up.
    explicit operator bool() const { return previous_ != nullptr; }
    HDC dc() const { return dc_; }
    // GDI may batch drawing calls, so they are flushed before the bits are read directly. The
    // pointer handed out leads into the section and is good only while this object lives.
    BgrPixels pixels() const {
        ::GdiFlush();
        return {static_cast<const std::uint8_t*>(bits_), static_cast<UINT>(size_.cx), static_cast<UINT>(size_.cy),
                stride_};
    }

private:
    SIZE size_;
    UINT stride_;
    void* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The control pastes through its own WM_PASTE; false with a message when it took nothing.
bool Paste(const HostWindow& host) {
    ::SendMessageW(host.control(), WM_PASTE, 0, 0);
    if (const DWORD code = ::GetICErrorCode()) {
        std::fwprintf(stderr, L"icview: paste failed, code 0x%08lX\n", code);
        return false;
    }
    // A paste that reports no error can still leave the control empty, so the size is checked as
    // well.
    if (::SendMessageW(host.control(), ICM_GETSIZE, 0, 0) == 0) {
        std::fwprintf(stderr, L"icview: the clipboard holds no picture\n");
        return false;
    }
    return true;
}

} // namespace

int Snapshot(const SnapshotOptions& options) {
    HostWindow host;
    if (!host) {
        std::fwprintf(stderr, L"icview: no control window\n");
        return 1;
    }
    if (options.input.empty()) {
        if (!Paste(host)) return 1;
    } else if (const DWORD code = host.Load(options.input, options.page)) {
        std::fwprintf(stderr, L"icview: %ls: load failed, code 0x%08lX\n", options.input.c_str(), code);
        return 1;
    }
    if (options.zoom != 100) ::SendMessageW(host.control(), ICM_SETZOOM, static_cast<WPARAM>(options.zoom), 0);
    // Read after the zoom is set, so that the default size can follow it.
    const SIZE size = options.size ? *options.size : host.DisplaySize();
    host.SetClientSize(size);

    MemoryBitmap target(size);
    if (!target) {
        std::fwprintf(stderr, L"icview: no %ldx%ld bitmap\n", size.cx, size.cy);
        return 1;
    }
    ::SendMessageW(host.control(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.dc()),
                   PRF_CLIENT | PRF_ERASEBKGND);
    if (const DWORD code = ::GetICErrorCode()) std::fwprintf(stderr, L"icview: drawing reported 0x%08lX\n", code);
    if (const HRESULT hr = WritePng(options.output, target.pixels()); FAILED(hr)) {
        std::fwprintf(stderr, L"icview: %ls: PNG not written, 0x%08lX\n", options.output.c_str(),
                      static_cast<unsigned long>(hr));
        return 1;
    }
    std::wprintf(L"%ls %ldx%ld\n", options.output.c_str(), size.cx, size.cy);
    return 0;
}

} // namespace icview
