// cpp-host: shows a picture in an IC34 control, loaded from memory through ICM_LOAD (1626).
//   cpp-host FILE                                   a window; "+" and "-" zoom, Esc quits
//   cpp-host --snapshot OUT.bmp FILE [--zoom N]     writes what the control draws, at zoom N %
// Every handle has one owner that releases it; failures reported by the control arrive as
// WM_COMMAND / ICN_ERROR at the frame and are read with GetICErrorCode.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qz34_ic.h"

namespace {

// Destroying the frame also destroys its child windows, so the control needs no owner of its own.
struct WindowDeleter {
    void operator()(HWND window) const { ::DestroyWindow(window); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct GdiDeleter {
    void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter>;

struct DcDeleter {
    void operator()(HDC dc) const { ::DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// Set by FrameProc when the control reports an error, and read by Viewer and wmain. Load clears it
// first; Snapshot does not, so an error reported since the last load makes it fail as well.
DWORD lastError = 0;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == ICN_ERROR) {
        lastError = ::GetICErrorCode();
        return 0;
    }
    // Posts the quit message that ends the loop in Run, then still lets the default procedure see
    // WM_DESTROY.
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Owns the frame and drives the control through messages. The expected order is construct, test
// with bool, Load, FitToPicture, then either Run for a visible window or Snapshot, which works
// while the frame is still hidden.
class Viewer {
public:
    Viewer() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"cpp-host frame";
        ::RegisterClassW(&wc);
        frame_.reset(::CreateWindowExW(0, wc.lpszClassName, L"cpp-host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                       CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, wc.hInstance,
                                       nullptr));
        // A provisional size, replaced by FitToPicture once a picture is loaded.
        const RECT rect{0, 0, 160, 120};
        ICCreateOptions options{};
        options.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        if (frame_) control_ = ::CreateImageControlEx(frame_.get(), 1, &rect, &options);
    }

    // Covers a failed frame as well, because the control is created only when the frame exists.
    explicit operator bool() const { return control_ != nullptr; }

    // The memory form of the load request: file = INVALID_HANDLE_VALUE, data and length name the bytes.
    // The control copies what it keeps, so the bytes may go once the message returns.
    bool Load(const std::vector<char>& bytes) {
        ICLoadRequest request{};
        request.size = sizeof request;
        request.file = reinterpret_cast<ULONGLONG>(INVALID_HANDLE_VALUE);
        request.data = reinterpret_cast<ULONGLONG>(bytes.data());
        request.length = static_cast<DWORD>(bytes.size());
        lastError = 0;
        const bool sent = ::SendMessageW(control_, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)) == 1;
        // All three tests are needed: a load can be answered with 1 and report no error while the
        // control still holds no picture, which shows as a size of 0.
        return sent && lastError == 0 && ::SendMessageW(control_, ICM_GETSIZE, 0, 0) != 0;
    }

    // The control's 100 % rectangle follows the picture; ICM_SETZOOM then scales the window.
    void FitToPicture() {
        // Width is in the low word and height in the high word: 640 by 480 arrives as 0x01E00280.
        const LRESULT size = ::SendMessageW(control_, ICM_GETSIZE, 0, 0);
        ::SetWindowPos(control_, nullptr, 0, 0, LOWORD(size), HIWORD(size), SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Zoom(int percent) { ::SendMessageW(control_, ICM_SETZOOM, static_cast<WPARAM>(percent), 0); }
    int Zoom() const { return static_cast<int>(::SendMessageW(control_, ICM_GETZOOM, 0, 0)); }

    bool Snapshot(const std::wstring& path) const {
        RECT client{};
        ::GetClientRect(control_, &client);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client.right;
        // The negative height makes the rows run top-down; the same header goes into the file, so
        // the bits can be written without flipping.
        info.bmiHeader.biHeight = -client.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        Bitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        MemoryDc dc(::CreateCompatibleDC(nullptr));
        if (!bitmap || !dc) return false;
        // The old bitmap is put back after drawing because a bitmap still selected into a DC
        // cannot be deleted. GdiFlush completes batched drawing before the bits are read directly
        // from memory.
        const HGDIOBJ previous = ::SelectObject(dc.get(), bitmap.get());
        ::SendMessageW(control_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND);
        ::GdiFlush();
        ::SelectObject(dc.get(), previous);
        if (lastError != 0) return false;

        // DIB rows are padded to a multiple of 4 bytes: a width of 161 needs 483 bytes, and (483 +
        // 3) & ~3 gives 484.
        const DWORD stride = (static_cast<DWORD>(client.right) * 3 + 3) & ~3u;
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        info.bmiHeader.biSizeImage = stride * static_cast<DWORD>(client.bottom);
        file.bfSize = file.bfOffBits + info.bmiHeader.biSizeImage;
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), info.bmiHeader.biSizeImage);
        // Stream errors stick, so this one test covers a failed open, each write and the final
        // flush.
        return static_cast<bool>(out.flush());
    }

    int Run() {
        ::ShowWindow(frame_.get(), SW_SHOWDEFAULT);
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Characters are handled here, before dispatch, so the keys work whichever of the
            // program's windows has the focus. They are not passed on. ICM_SETZOOM does not
            // repaint, hence the invalidation after the keys.
            if (message.message == WM_CHAR) {
                // Integer division truncates, so "+" followed by "-" may not return to the start:
                // 110 becomes 137, then 109. The floor of 10 keeps repeated "-" from shrinking the
                // control to nothing.
                if (message.wParam == L'+') Zoom(Zoom() * 5 / 4);
                if (message.wParam == L'-') Zoom(std::max(10, Zoom() * 4 / 5));
                // Release gives up ownership first, so the deleter does not destroy the same
                // window again.
                if (message.wParam == VK_ESCAPE) ::DestroyWindow(frame_.release());
                ::InvalidateRect(frame_.get(), nullptr, TRUE);
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    }

private:
    Window frame_;
    HWND control_ = nullptr; // a child of frame_, destroyed with it
};

// A file that cannot be opened yields an empty vector rather than an exception; the caller learns
// of it through the result of Load.
std::vector<char> ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // "--snapshot" needs both an output and an input path. With fewer arguments it leads to the
    // usage text and exit code 2, instead of being taken as the name of a picture.
    const bool snapshot = argc >= 4 && std::wstring(argv[1]) == L"--snapshot";
    if (argc < 2 || (std::wstring(argv[1]) == L"--snapshot" && !snapshot)) {
        std::fwprintf(stderr, L"usage: cpp-host FILE | cpp-host --snapshot OUT.bmp FILE [--zoom N]\n");
        return 2;
    }
    Viewer viewer;
    if (!viewer) {
        std::fwprintf(stderr, L"cpp-host: no control window\n");
        return 1;
    }
    const std::wstring input = snapshot ? argv[3] : argv[1];
    // The temporary vector lives until the end of this full expression, so the bytes stay valid
    // while the load message is handled.
    if (!viewer.Load(ReadFile(input))) {
        std::fwprintf(stderr, L"cpp-host: %ls: not loaded, error 0x%06lX\n", input.c_str(),
                      static_cast<unsigned long>(lastError));
        return 1;
    }
    // Must precede any zoom, since the zoom scales the 100 % rectangle that is set here.
    viewer.FitToPicture();
    if (!snapshot) return viewer.Run();

    if (argc >= 6 && std::wstring(argv[4]) == L"--zoom") viewer.Zoom(_wtoi(argv[5]));
    if (!viewer.Snapshot(argv[2])) {
        std::fwprintf(stderr, L"cpp-host: snapshot failed, error 0x%06lX\n", static_cast<unsigned long>(lastError));
        return 1;
    }
    return 0;
}
