#pragma once
// A 24-bit BMP file in memory, so that a test can give a control a raster picture that decodes
// through the imaging component like any loaded file.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace wk::qzic::test {

std::vector<std::uint8_t> BmpFile(int width, int height, std::uint32_t dpi,
                                  const std::function<COLORREF(int x, int y)>& pixel);

} // namespace wk::qzic::test
