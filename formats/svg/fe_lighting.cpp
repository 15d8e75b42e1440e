// feDiffuseLighting and feSpecularLighting (Filter Effects 1, 9.10 and 9.19) with the distant,
// point and spot lights of 9.12, 9.18 and 9.22. The surface normal is the Sobel estimate of
// section 9.10 with its edge and corner forms.
#include <cmath>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

// A zero vector stays zero rather than dividing by zero, so a light lying exactly on a surface
// point gives a zero dot product there.
Vec Normalised(Vec v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? Vec{v.x / n, v.y / n, v.z / n} : Vec{0, 0, 0};
}

double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// Treats the input's alpha as a height map and ignores its colour. For each pixel it estimates the
// normal from neighbouring heights, finds the direction and colour of the light, then applies the
// diffuse or specular formula.
Canvas Lighting(const Canvas& in, const LightingParams& p, const LightSource& light) {
    Canvas out(in.width, in.height);
    const std::int32_t w = in.width, h = in.height;
    auto alpha = [&](std::int32_t x, std::int32_t y) { return in.pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3] / 255.0; };
    const double lr = p.color.r / 255.0, lg = p.color.g / 255.0, lb = p.color.b / 255.0;
    const Vec distant{std::cos(light.azimuth * Pi / 180) * std::cos(light.elevation * Pi / 180),
                      std::sin(light.azimuth * Pi / 180) * std::cos(light.elevation * Pi / 180),
                      std::sin(light.elevation * Pi / 180)};
    // Runs from the light towards the point it aims at, the opposite sense to l, which runs from
    // the surface to the light.
    const Vec spotAxis = Normalised({light.px - light.x, light.py - light.y, light.pz - light.z});
    // No cosine is below -2, so without a limiting angle the cone test never cuts the light off.
    const double cone = light.limitingConeAngle ? std::cos(std::fabs(*light.limitingConeAngle) * Pi / 180) : -2;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // Sobel over the neighbours that exist: weights 1 2 1 across, divided by their sum
            // and the distance between the two sides.
            const std::int32_t xl = x > 0 ? x - 1 : x, xr = x + 1 < w ? x + 1 : x;
            // At a border the missing neighbour is replaced by the pixel's own row, which shortens
            // dy to 1.
            const std::int32_t yt = y > 0 ? y - 1 : y, yb = y + 1 < h ? y + 1 : y;
            double nx = 0, ny = 0, wx = 0, wy = 0;
            for (std::int32_t r = yt; r <= yb; ++r) {
                const double wr = r == y ? 2 : 1;
                nx += wr * (alpha(xr, r) - alpha(xl, r));
                wx += wr;
            }
            for (std::int32_t c = xl; c <= xr; ++c) {
                const double wc = c == x ? 2 : 1;
                ny += wc * (alpha(c, yb) - alpha(c, yt));
                wy += wc;
            }
            const double dx = xr - xl, dy = yb - yt;
            // The scale follows from the neighbours present: 2 / (4 · 2) = 1/4 inside, 2 / (4 · 1)
            // = 1/2 in the left or right column, 2 / (3 · 1) = 2/3 in a corner. An image one pixel
            // wide has dx = 0 and no slope along x.
            nx = dx > 0 ? -p.surfaceScale * 2 / (wx * dx) * nx : 0;
            ny = dy > 0 ? -p.surfaceScale * 2 / (wy * dy) * ny : 0;
            const Vec normal = Normalised({nx, ny, 1});
            const double z = p.surfaceScale * alpha(x, y);
            Vec l = distant;
            double r = lr, g = lg, b = lb;
            if (light.kind != LightSource::Kind::Distant) {
                // Point and spot lights have a position, so their direction changes from pixel to
                // pixel and depends on the surface height z.
                l = Normalised({light.x - x, light.y - y, light.z - z});
                if (light.kind == LightSource::Kind::Spot) {
                    // Cosine of the angle between the spot's axis and the ray to this point: 1 on
                    // the axis, 0 at right angles to it.
                    const double minusLS = -Dot(l, spotAxis);
                    // Points at or beyond a right angle stay dark even without a cone limit, which
                    // also keeps a negative base out of pow.
                    const double k = minusLS < cone || minusLS <= 0 ? 0 : std::pow(minusLS, light.specularExponent);
                    r *= k, g *= k, b *= k;
                }
            }
            double factor;
            if (p.specular) {
                // The viewer is taken to look straight down z, so the half vector is l + (0, 0,
                // 1); this needs l at unit length.
                const Vec half = Normalised({l.x, l.y, l.z + 1});
                const double nh = Dot(normal, half);
                factor = p.constant * (nh > 0 ? std::pow(nh, p.exponent) : 0);
            } else {
                factor = p.constant * Dot(normal, l);
            }
            // A surface facing away from the light gives a negative diffuse product, which counts
            // as no light.
            factor = std::max(0.0, factor);
            const double cr = std::min(1.0, factor * r), cg = std::min(1.0, factor * g), cb = std::min(1.0, factor * b);
            // Diffuse light is opaque, while a highlight's alpha is its strongest channel. That
            // keeps every colour channel within alpha, as the premultiplied store expects: (0.2,
            // 0.5, 0.3) gets alpha 0.5.
            const double a = p.specular ? std::max({cr, cg, cb}) : 1.0;
            StorePremultiplied(out.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4, {cr, cg, cb, a});
        }
    return out;
}

} // namespace wk::qzic::svg
