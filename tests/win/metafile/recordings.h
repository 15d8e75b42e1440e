#pragma once
// Small helpers to record metafiles with GDI inside the metafile tests, and their fixture files;
// the pictures are drawn into the support library's Canvas, filled White.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win/support/canvas.h"
#include "win/resources/owners.h"

namespace wk::qzic::test {

inline constexpr COLORREF White = RGB(255, 255, 255);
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
