#pragma once
// Pixel access shared by the filter primitives: premultiplied BGRA bytes to straight or
// premultiplied RGBA in 0..1 and back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace wk::qzic::svg {

using Rgba = std::array<double, 4>; // R, G, B, A

inline Rgba LoadPremultiplied(const std::uint8_t* p) noexcept {
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
}

inline Rgba LoadStraight(const std::uint8_t* p) noexcept {
    if (p[3] == 0) return {0, 0, 0, 0};
    const double a = p[3] / 255.0;
    return {std::min(1.0, p[2] / 255.0 / a), std::min(1.0, p[1] / 255.0 / a), std::min(1.0, p[0] / 255.0 / a), a};
}

inline std::uint8_t Byte(double v) noexcept { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// Clamped to 0..1, colour at most alpha.
inline void StorePremultiplied(std::uint8_t* p, const Rgba& c) noexcept {
    const double a = std::clamp(c[3], 0.0, 1.0);
    p[3] = Byte(a);
    p[2] = std::min(p[3], Byte(std::min(c[0], a)));
    p[1] = std::min(p[3], Byte(std::min(c[1], a)));
    p[0] = std::min(p[3], Byte(std::min(c[2], a)));
}

inline void StoreStraight(std::uint8_t* p, const Rgba& c) noexcept {
    const double a = std::clamp(c[3], 0.0, 1.0);
    StorePremultiplied(p, {std::clamp(c[0], 0.0, 1.0) * a, std::clamp(c[1], 0.0, 1.0) * a, std::clamp(c[2], 0.0, 1.0) * a, a});
}

} // namespace wk::qzic::svg
