#pragma once
// A memory canvas to draw controls into and read the pixels back. Plain Win32, so that tests of
// the DLL and of the static library can both use it.
#include <windows.h>

#include <cstdint>

namespace wk::qzic::test {

// A 24-bit top-down memory bitmap, first filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 0, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF At(int x, int y) const;
    int Count(COLORREF colour, RECT area) const;
    int Count(COLORREF colour) const { return Count(colour, RECT{0, 0, width_, height_}); }
    // Pixels in which the two canvases differ.
    int Differences(const Canvas& other) const;

private:
    int width_, height_;
    std::uint8_t* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

inline constexpr COLORREF Black = RGB(0, 0, 0);
inline constexpr COLORREF Red = RGB(255, 0, 0);
inline constexpr COLORREF Magenta = RGB(255, 0, 255);
inline COLORREF WindowColour() { return ::GetSysColor(COLOR_WINDOW); }
// Every channel within `tolerance` (for scaled pixels).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
    const auto close = [&](int x, int y) { return (x > y ? x - y : y - x) <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

} // namespace wk::qzic::test
