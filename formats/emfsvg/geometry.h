#pragma once
// Points and affine transforms in the layout of a GDI XFORM: x' = x·m11 + y·m21 + dx,
// y' = x·m12 + y·m22 + dy (MS-EMF 2.2.28).
#include <cmath>
#include <optional>

namespace wk::qzic::emfsvg {

struct Point {
    double x = 0;
    double y = 0;
};

struct Matrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    constexpr Point Apply(Point p) const noexcept { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    constexpr Point ApplyVector(Point p) const noexcept { return {p.x * m11 + p.y * m21, p.x * m12 + p.y * m22}; }
    constexpr double Determinant() const noexcept { return m11 * m22 - m12 * m21; }
    // The scale that a length undergoes on average: what a pen width or a font height needs.
    double MeanScale() const noexcept { return std::sqrt(std::fabs(Determinant())); }

    // This transform followed by `next`.
    constexpr Matrix Then(const Matrix& next) const noexcept {
        return {m11 * next.m11 + m12 * next.m21, m11 * next.m12 + m12 * next.m22,
                m21 * next.m11 + m22 * next.m21, m21 * next.m12 + m22 * next.m22,
                dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
    }
    std::optional<Matrix> Inverse() const noexcept {
        const double det = Determinant();
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
        const double a = m22 / det, b = -m12 / det, c = -m21 / det, d = m11 / det;
        return Matrix{a, b, c, d, -(dx * a + dy * c), -(dx * b + dy * d)};
    }
    bool Finite() const noexcept {
        return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
               std::isfinite(dx) && std::isfinite(dy);
    }
    static constexpr Matrix Translate(double x, double y) noexcept { return {1, 0, 0, 1, x, y}; }
    static constexpr Matrix Scale(double x, double y) noexcept { return {x, 0, 0, y, 0, 0}; }
};

} // namespace wk::qzic::emfsvg
