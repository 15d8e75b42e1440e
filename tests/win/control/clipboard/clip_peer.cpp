// The other application of the cross-process clipboard tests: plain Win32, no image control.
//   clip-peer read DIR        writes every format on the clipboard into DIR, in clipboard order
//   clip-peer place KIND FILE puts FILE on the clipboard the way other programs do
//   clip-peer clear           empties the clipboard
// read writes DIR/order.txt (one format number per line) and DIR/<number>.bin: the bytes of a
// global block; for CF_BITMAP a 24-bit top-down raster (width, height, rows padded to 4 bytes);
// for CF_ENHMETAFILE the EMF bits; for CF_METAFILEPICT mm, xExt, yExt (i32 each) and the WMF
// bits. A format without data writes no file. Exit code 0 on success.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool OpenWithRetry() {
    for (int i = 0; i < 200; ++i) {
        if (::OpenClipboard(nullptr)) return true;
        ::Sleep(10);
    }
    return false;
}

void Write(const std::wstring& path, const Bytes& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Append(Bytes& out, std::int32_t value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + 4);
}

Bytes GlobalBytes(HANDLE data) {
    const auto block = static_cast<HGLOBAL>(data);
    const SIZE_T size = ::GlobalSize(block);
    const void* at = ::GlobalLock(block);
    if (!at) return {};
    Bytes bytes(static_cast<const std::uint8_t*>(at), static_cast<const std::uint8_t*>(at) + size);
    ::GlobalUnlock(block);
    return bytes;
}

Bytes BitmapRaster(HBITMAP bitmap) {
    BITMAP record{};
    if (!::GetObjectW(bitmap, sizeof record, &record)) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = record.bmWidth;
    info.bmiHeader.biHeight = -record.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const int stride = (record.bmWidth * 3 + 3) & ~3;
    Bytes out;
    Append(out, record.bmWidth);
    Append(out, record.bmHeight);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(stride) * record.bmHeight);
    const HDC dc = ::GetDC(nullptr);
    const int rows = ::GetDIBits(dc, bitmap, 0, record.bmHeight, out.data() + start, &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    return rows == record.bmHeight ? out : Bytes{};
}

Bytes EmfBits(HENHMETAFILE emf) {
    Bytes bits(::GetEnhMetaFileBits(emf, 0, nullptr));
    if (bits.empty() || ::GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), bits.data()) != bits.size()) return {};
    return bits;
}

Bytes MetafilePict(HANDLE data) {
    const auto block = static_cast<HGLOBAL>(data);
    const auto* picture = static_cast<const METAFILEPICT*>(::GlobalLock(block));
    if (!picture) return {};
    Bytes out;
    Append(out, picture->mm);
    Append(out, picture->xExt);
    Append(out, picture->yExt);
    const UINT size = ::GetMetaFileBitsEx(picture->hMF, 0, nullptr);
    const std::size_t start = out.size();
    out.resize(start + size);
    const bool ok = size != 0 && ::GetMetaFileBitsEx(picture->hMF, size, out.data() + start) == size;
    ::GlobalUnlock(block);
    return ok ? out : Bytes{};
}

int ReadAll(const std::wstring& dir) {
    if (!OpenWithRetry()) return 2;
    std::string order;
    for (UINT format = ::EnumClipboardFormats(0); format != 0; format = ::EnumClipboardFormats(format)) {
        order += std::to_string(format) + "\n";
        const HANDLE data = ::GetClipboardData(format);
        if (!data) continue;
        Bytes bytes;
        if (format == CF_BITMAP) bytes = BitmapRaster(static_cast<HBITMAP>(data));
        else if (format == CF_ENHMETAFILE) bytes = EmfBits(static_cast<HENHMETAFILE>(data));
        else if (format == CF_METAFILEPICT) bytes = MetafilePict(data);
        else if (format == CF_PALETTE) continue;
        else bytes = GlobalBytes(data);
        Write(dir + L"\\" + std::to_wstring(format) + L".bin", bytes);
    }
    ::CloseClipboard();
    Write(dir + L"\\order.txt", Bytes(order.begin(), order.end()));
    return 0;
}

HGLOBAL GlobalOf(const Bytes& bytes) {
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    return block;
}

std::int32_t I32(const Bytes& bytes, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A device-dependent bitmap from the 24-bit raster layout that read writes.
HBITMAP BitmapOf(const Bytes& raster) {
    const std::int32_t width = I32(raster, 0), height = I32(raster, 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const HDC dc = ::GetDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, raster.data() + 8, &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    return bitmap;
}

int Place(const std::wstring& kind, const std::wstring& file) {
    const Bytes bytes = Read(file);
    if (bytes.empty()) return 3;
    UINT format = 0;
    HANDLE data = nullptr;
    if (kind == L"dib") format = CF_DIB, data = GlobalOf(bytes);
    else if (kind == L"dibv5") format = CF_DIBV5, data = GlobalOf(bytes);
    else if (kind == L"png") format = ::RegisterClipboardFormatW(L"PNG"), data = GlobalOf(bytes);
    else if (kind == L"svg") format = ::RegisterClipboardFormatW(L"image/svg+xml"), data = GlobalOf(bytes);
    else if (kind == L"emf") format = CF_ENHMETAFILE, data = ::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    else if (kind == L"bitmap") format = CF_BITMAP, data = BitmapOf(bytes);
    else if (kind == L"mfpict") {
        format = CF_METAFILEPICT;
        const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
        auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block));
        picture->mm = I32(bytes, 0);
        picture->xExt = I32(bytes, 4);
        picture->yExt = I32(bytes, 8);
        picture->hMF = ::SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - 12), bytes.data() + 12);
        ::GlobalUnlock(block);
        data = block;
    }
    if (!data) return 4;
    if (!OpenWithRetry()) return 2;
    ::EmptyClipboard();
    const bool placed = ::SetClipboardData(format, data) != nullptr;
    ::CloseClipboard();
    return placed ? 0 : 5;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"read") return ReadAll(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"place") return Place(argv[2], argv[3]);
    if (argc == 2 && std::wstring(argv[1]) == L"clear") {
        if (!OpenWithRetry()) return 2;
        ::EmptyClipboard();
        ::CloseClipboard();
        return 0;
    }
    std::fputs("usage: clip-peer read DIR | clip-peer place KIND FILE | clip-peer clear\n", stderr);
    return 1;
}
