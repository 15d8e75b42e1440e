#pragma once
// What the corpus tests write beside every converted EMF: the platform's own playback into a
// white 24-bit DIB, saved as binary PPM for the scorer (score.mjs).
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/svg/svg_size.h"

namespace wk::qzic::test {

class ReferencePicture {
public:
    ReferencePicture(int width, int height);
    ~ReferencePicture();
    ReferencePicture(const ReferencePicture&) = delete;
    ReferencePicture& operator=(const ReferencePicture&) = delete;
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void Write(const std::string& path) const;

private:
    int Stride() const { return (width_ * 3 + 3) & ~3; }
    int width_, height_;
    HBITMAP dib_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// GDI+ started for the scope of one drawing.
class GdiPlusSession {
public:
    GdiPlusSession() {
        const Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiPlusSession() { Gdiplus::GdiplusShutdown(token_); }
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

void WriteBytes(const std::string& path, const void* data, std::size_t size);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::vector<std::uint8_t> EmfBits(HENHMETAFILE emf);
// The EMF's frame in pixels, the size the control gives it.
SvgSize EmfPixelSize(const std::vector<std::uint8_t>& emf);

} // namespace wk::qzic::test
