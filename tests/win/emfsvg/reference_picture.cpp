/*
 * Gives a test a device context over a white memory bitmap and saves what was drawn there as a
 * PPM. Bitmap and context are made together and stay selected until destruction, so Write can read
 * the pixels straight from the bitmap's memory. The free functions turn files and EMF handles into
 * byte vectors and back, and derive from an EMF the pixel size a picture of it needs.
 */
#include "tests/win/emfsvg/reference_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "formats/metafile/emf_header.h"

namespace wk::qzic::test {

ReferencePicture::ReferencePicture(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    // The negative height makes the rows run top down, the order PPM stores them in.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB};
    dib_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(dc_, dib_);
    if (bits_) std::fill_n(bits_, Stride() * height, 0xFF);
}

ReferencePicture::~ReferencePicture() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
    ::DeleteObject(dib_);
}

void ReferencePicture::Write(const std::string& path) const {
    // GDI batches drawing calls, so the flush must come before the pixel memory is read.
    ASSERT_NE(bits_, nullptr) << path;
    ::GdiFlush();
    std::string ppm = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    ppm.reserve(ppm.size() + std::size_t(width_) * height_ * 3);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Rows are padded to four bytes, so a width of 5 takes 16 bytes, not 15. The bitmap
            // holds blue first, PPM red first.
            const std::uint8_t* p = bits_ + y * Stride() + x * 3;
            ppm += static_cast<char>(p[2]), ppm += static_cast<char>(p[1]), ppm += static_cast<char>(p[0]);
        }
    WriteBytes(path, ppm.data(), ppm.size());
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> EmfBits(HENHMETAFILE emf) {
    std::vector<std::uint8_t> bytes(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}

SvgSize EmfPixelSize(const std::vector<std::uint8_t>& emf) {
    const auto size = AnalyseEmfSize(emf);
    if (!size) return {};
    const MetafileRect& b = size->geometry.bounds;
    return {b.right - b.left, b.bottom - b.top};
}

} // namespace wk::qzic::test
