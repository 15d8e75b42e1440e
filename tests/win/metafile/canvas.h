#pragma once
// A white 24-bit top-down memory bitmap to draw into and read pixels back from, and small
// helpers to record metafiles with GDI inside the tests.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win/resources/owners.h"
#include "win/raster/dib.h"

namespace wk::qzic::test {

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dib_ = CreateDib(width, height, 24, true, nullptr);
        dc_.reset(::CreateCompatibleDC(nullptr));
        previous_ = ::SelectObject(dc_.get(), dib_.handle());
        const RECT all{0, 0, width, height};
        ::FillRect(dc_.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::GdiFlush();
    }
    ~Canvas() { ::SelectObject(dc_.get(), previous_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_.get(); }
    // The pixel as a COLORREF (0x00BBGGRR).
    COLORREF At(int x, int y) const {
        ::GdiFlush();
        const int stride = (width_ * 3 + 3) & ~3;
        const std::uint8_t* p = dib_.bits + y * stride + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // Number of pixels of exactly this colour inside [left, right) x [top, bottom).
    int Count(COLORREF colour, RECT area) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += At(x, y) == colour;
        return n;
    }
    int Count(COLORREF colour) const { return Count(colour, RECT{0, 0, width_, height_}); }

private:
    int width_, height_;
    DibSection dib_;
    UniqueMemoryDC dc_;
    HGDIOBJ previous_ = nullptr;
};

inline constexpr COLORREF White = RGB(255, 255, 255);
inline constexpr COLORREF Red = RGB(255, 0, 0);
inline constexpr COLORREF Blue = RGB(0, 0, 255);

// Fills `rect` (logical units of the recording) with a solid colour and no outline.
inline void FillSolid(HDC dc, RECT rect, COLORREF colour) {
    const HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

// A WMF recorded by GDI: window 0, 0, w x h and a red rectangle.
inline UniqueMetafile RecordRedRectWmf(int w, int h, RECT red) {
    const HDC dc = ::CreateMetaFileW(nullptr);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, w, h, nullptr);
    FillSolid(dc, red, Red);
    return UniqueMetafile(::CloseMetaFile(dc));
}

// An EMF recorded by GDI against the screen, frame in 0.01 mm, with a red rectangle in
// reference-device pixels.
inline UniqueEnhMetafile RecordRedRectEmf(RECT frame, RECT red) {
    const HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    FillSolid(dc, red, Red);
    return UniqueEnhMetafile(::CloseEnhMetaFile(dc));
}

inline std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QZIC_METAFILE_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> EmfBytes(HENHMETAFILE emf) {
    std::vector<std::uint8_t> bytes(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}
inline std::vector<std::uint8_t> WmfBytes(HMETAFILE wmf) {
    std::vector<std::uint8_t> bytes(::GetMetaFileBitsEx(wmf, 0, nullptr));
    ::GetMetaFileBitsEx(wmf, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}

} // namespace wk::qzic::test
