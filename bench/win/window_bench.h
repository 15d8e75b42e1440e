/*
 * Supplies the steps a benchmark run is built from: reading a picture whole into memory, timing
 * work that ends in one bitmap, and starting the program afresh for a measurement that needs an
 * unused process. A failure to read a picture, make the canvas or window, or start the child ends
 * the process through Die, so callers don't test for it. Canvas, Parent and Com own what they hold
 * and let go of it at the end of their scope.
 */
#pragma once
// What the benchmarks under Wine share: a clock, the pictures make_pictures.py writes, the
// 850 x 1200 24-bit canvas every path draws into, a parent window and a COM pointer.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

constexpr int kWidth = 850, kHeight = 1200;

// std::exit does not unwind the stack, so canvases and windows of the callers are left for the
// system to reclaim.
[[noreturn]] inline void Die(const char* what) {
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

inline double Milliseconds() {
    // Counter ticks per millisecond, fetched once on the first call. At 10,000,000 ticks a second
    // this is 10,000, and a difference of 25,000 ticks reads as 2.5 ms.
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

inline std::vector<std::uint8_t> ReadPicture(const wchar_t* file) {
    const std::wstring path = std::wstring(QZIC_BENCH_PICTURES) + L"/" + file;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) Die("cannot open a picture (build the bench-pictures target)");
    LARGE_INTEGER size;
    ::GetFileSizeEx(h, &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // ReadFile can succeed with fewer bytes than asked for, so a short read counts as a failure
    // too.
    if (!::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        Die("cannot read a picture");
    ::CloseHandle(h);
    return bytes;
}

// The 24-bit target of every path, top-down.
class Canvas {
public:
    Canvas() {
        BITMAPINFO info{};
        // The negative height puts the top row first in memory, so row y starts at bits() + y *
        // stride.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = ::CreateCompatibleDC(nullptr);
        if (!bitmap_ || !dc_) Die("no canvas");
        previous_ = ::SelectObject(dc_, bitmap_);
        bits_ = static_cast<std::uint8_t*>(bits);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    ~Canvas() {
        ::SelectObject(dc_, previous_);
        ::DeleteDC(dc_);
        ::DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    std::uint8_t* bits() const { return bits_; }
    // DIB rows are padded to a multiple of 4 bytes: 850 * 3 = 2550 becomes 2552.
    static constexpr UINT stride = (kWidth * 3 + 3) & ~3u;

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint8_t* bits_ = nullptr;
};

// The picture's size scaled to fit the canvas, aspect kept.
inline SIZE Fitted(UINT width, UINT height) {
    // The tighter side decides: for 2480 x 3508, 1200 / 3508 is below 850 / 2480, which gives 848
    // x 1200. Small pictures are enlarged by the same rule.
    const double scale = std::min(static_cast<double>(kWidth) / width, static_cast<double>(kHeight) / height);
    // A very thin picture would otherwise round to nothing: 10000 x 1 gives 850 x 1.
    return {std::max(1L, std::lround(width * scale)), std::max(1L, std::lround(height * scale))};
}

class Parent {
public:
    Parent() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchParent";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, kWidth + 100, kHeight + 100,
                                    nullptr, nullptr, wc.hInstance, nullptr);
        if (!window_) Die("no parent window");
    }
    ~Parent() { ::DestroyWindow(window_); }
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    // For out-parameters. It overwrites the pointer without releasing it, so use it only while
    // empty.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

// Runs this program again with `arguments`, sharing its standard handles, and waits for it: a
// measurement of a fresh process's working set.
inline void RunSelf(const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a path with spaces in one piece as the first argument; `arguments` is split
    // at its own spaces.
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Text still buffered here would otherwise appear after the child's output.
    std::fflush(stdout);
    // The child can use the standard handles only if handles are inherited, hence TRUE.
    if (!::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        Die("cannot start the memory probe");
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

} // namespace bench
