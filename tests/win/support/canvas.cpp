/*
 * Gives tests a 24-bit DIB section selected into a memory DC, so that GDI draws into memory the
 * code can index directly. At turns a coordinate into a byte offset, and Count and Differences are
 * loops over it.
 */
#include "tests/win/support/canvas.h"

namespace wk::qzic::test {

Canvas::Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, which lets At multiply y by the row size without
    // flipping.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint8_t*>(bits);
    dc_ = ::CreateCompatibleDC(nullptr);
    previous_ = ::SelectObject(dc_, bitmap_);
    const RECT all{0, 0, width, height};
    const HBRUSH brush = ::CreateSolidBrush(fill);
    ::FillRect(dc_, &all, brush);
    ::DeleteObject(brush);
    ::GdiFlush();
}

Canvas::~Canvas() {
    ::SelectObject(dc_, previous_);
    ::DeleteDC(dc_);
    ::DeleteObject(bitmap_);
}

COLORREF Canvas::At(int x, int y) const {
    ::GdiFlush();
    // Rows are padded to four bytes: a width of 5 needs 15, and (15 + 3) & ~3 gives 16.
    const std::uint8_t* p = bits_ + static_cast<std::ptrdiff_t>(y) * ((width_ * 3 + 3) & ~3) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

int Canvas::Count(COLORREF colour, RECT area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += At(x, y) == colour;
    return n;
}

// The loop runs over this canvas's size, so the other must be at least as large.
int Canvas::Differences(const Canvas& other) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) n += At(x, y) != other.At(x, y);
    return n;
}

} // namespace wk::qzic::test
