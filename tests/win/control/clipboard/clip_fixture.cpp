#include "tests/win/control/clipboard/clip_fixture.h"

#include "tests/win/support/canvas.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace wk::qzic::test {

namespace {

std::wstring Widen(const char* text) {
    const std::string s(text);
    return std::wstring(s.begin(), s.end());
}

std::wstring TempFolder() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    const std::wstring folder = std::wstring(base) + L"qzclip-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++serial);
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteBytes(const std::wstring& path, const Bytes& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::int32_t I32(const Bytes& bytes, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

Raster RasterOfCanvas(const Canvas& canvas) {
    Raster raster{canvas.width(), canvas.height(), {}};
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) raster.pixels.push_back(canvas.At(x, y));
    return raster;
}

} // namespace

Bytes ReadBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) throw std::runtime_error("missing file");
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::wstring ClipCorpusPath(const wchar_t* name) { return Widen(QZIC_CLIP_CORPUS) + L"/" + name; }
Bytes ClipCorpus(const wchar_t* name) { return ReadBytes(ClipCorpusPath(name)); }

int RunPeer(const std::wstring& arguments) {
    std::wstring line = L"\"" + Widen(QZIC_CLIP_PEER) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    ::CloseHandle(process.hThread);
    const DWORD deadline = ::GetTickCount() + 60000;
    for (;;) {
        const DWORD wait = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) break;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (::GetTickCount() > deadline) {
            ::TerminateProcess(process.hProcess, 99);
            break;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

PeerClipboard PeerRead() {
    const std::wstring folder = TempFolder();
    PeerClipboard result;
    if (const int code = RunPeer(L"read \"" + folder + L"\""); code != 0)
        throw std::runtime_error("the peer could not read the clipboard, exit code " + std::to_string(code));
    const Bytes order = ReadBytes(folder + L"\\order.txt");
    std::istringstream lines(std::string(order.begin(), order.end()));
    for (UINT format; lines >> format;) {
        result.order.push_back(format);
        const std::wstring file = folder + L"\\" + std::to_wstring(format) + L".bin";
        if (std::filesystem::exists(std::filesystem::path(file))) result.data[format] = ReadBytes(file);
    }
    std::filesystem::remove_all(std::filesystem::path(folder));
    return result;
}

void PeerPlace(const wchar_t* kind, const Bytes& bytes) {
    const std::wstring folder = TempFolder();
    const std::wstring file = folder + L"\\data.bin";
    WriteBytes(file, bytes);
    const int code = RunPeer(std::wstring(L"place ") + kind + L" \"" + file + L"\"");
    std::filesystem::remove_all(std::filesystem::path(folder));
    if (code != 0) throw std::runtime_error("the peer could not place the data, exit code " + std::to_string(code));
}

UINT Registered(const wchar_t* name) { return ::RegisterClipboardFormatW(name); }

SIZE NaturalSizeOf(HWND control) {
    const auto packed = static_cast<std::uint32_t>(::SendMessageW(control, ICM_GETSIZE, 0, 0));
    return SIZE{static_cast<LONG>(packed & 0xFFFF), static_cast<LONG>(packed >> 16)};
}

Raster PaintOf(HWND control) {
    const SIZE size = NaturalSizeOf(control);
    const Canvas canvas(size.cx > 0 ? size.cx : 1, size.cy > 0 ? size.cy : 1, WindowColour());
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    return RasterOfCanvas(canvas);
}

Raster RasterOfPeerBitmap(const Bytes& bytes) {
    Raster raster{I32(bytes, 0), I32(bytes, 4), {}};
    const int stride = (raster.width * 3 + 3) & ~3;
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* p = bytes.data() + 8 + static_cast<std::size_t>(y) * stride + x * 3;
            raster.pixels.push_back(RGB(p[2], p[1], p[0]));
        }
    return raster;
}

Raster PlayEmf(const Bytes& bits, int width, int height) {
    const Canvas canvas(width, height, WindowColour());
    const HENHMETAFILE emf = ::SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    const RECT all{0, 0, width, height};
    ::PlayEnhMetaFile(canvas.dc(), emf, &all);
    ::DeleteEnhMetaFile(emf);
    return RasterOfCanvas(canvas);
}

Raster PlayMetafilePict(const Bytes& record, int width, int height) {
    const Canvas canvas(width, height, WindowColour());
    const HMETAFILE wmf = ::SetMetaFileBitsEx(static_cast<UINT>(record.size() - 12), record.data() + 12);
    const int saved = ::SaveDC(canvas.dc());
    ::SetMapMode(canvas.dc(), I32(record, 0) == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC);
    ::SetViewportExtEx(canvas.dc(), width, height, nullptr);
    ::PlayMetaFile(canvas.dc(), wmf);
    ::RestoreDC(canvas.dc(), saved);
    ::DeleteMetaFile(wmf);
    return RasterOfCanvas(canvas);
}

Raster RasterOfBitmap(HBITMAP bitmap) {
    BITMAP record{};
    ::GetObjectW(bitmap, sizeof record, &record);
    const Canvas canvas(record.bmWidth, record.bmHeight, WindowColour());
    const HDC memory = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(canvas.dc(), 0, 0, record.bmWidth, record.bmHeight, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    return RasterOfCanvas(canvas);
}

int Differences(const Raster& a, const Raster& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += !Near(a.pixels[i], b.pixels[i], tolerance);
    return n;
}

Bytes PeerRaster(int width, int height, COLORREF (*pixel)(int x, int y)) {
    Bytes out(8);
    std::memcpy(out.data(), &width, 4);
    std::memcpy(out.data() + 4, &height, 4);
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = out.size();
        out.resize(row + stride, 0);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            out[row + x * 3] = GetBValue(c);
            out[row + x * 3 + 1] = GetGValue(c);
            out[row + x * 3 + 2] = GetRValue(c);
        }
    }
    return out;
}

} // namespace wk::qzic::test
