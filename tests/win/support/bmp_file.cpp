/*
 * Builds an uncompressed 24-bit BMP in one buffer: the two headers, then rows filled from a
 * callback that is asked for each pixel with y counted from the top.
 */
#include "tests/win/support/bmp_file.h"

#include <cstring>

namespace wk::qzic::test {

std::vector<std::uint8_t> BmpFile(int width, int height, std::uint32_t dpi,
                                  const std::function<COLORREF(int, int)>& pixel) {
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12. The
    // vector starts zeroed, so the padding is zero.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    std::vector<std::uint8_t> file(offset + stride * static_cast<std::size_t>(height));
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42;
    head.bfSize = static_cast<DWORD>(file.size());
    head.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height; // bottom-up, as most writers store it
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(height));
    // Dots per inch to pixels per metre, cut to a whole number: 96 gives 960000 / 254 = 3779.
    info.biXPelsPerMeter = info.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
    std::memcpy(file.data(), &head, sizeof head);
    std::memcpy(file.data() + sizeof head, &info, sizeof info);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            // The callback's row 0 is the top row, which a bottom-up file stores last.
            std::uint8_t* p = file.data() + offset + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return file;
}

} // namespace wk::qzic::test
