// feTurbulence (Filter Effects 1, 9.21): Perlin noise by the reference implementation that the
// section gives, with its random-number generator, lattice and stitching.
#include <cmath>

#include "formats/svg/filter_pixels.h"
#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

constexpr int BSize = 0x100;
constexpr int BM = 0xff;
constexpr int PerlinN = 0x1000;
constexpr long RandM = 2147483647; // 2^31 − 1
constexpr long RandA = 16807;      // 7^5, the primitive root of m
constexpr long RandQ = 127773;     // m / a
constexpr long RandR = 2836;       // m % a

long SetupSeed(long seed) {
    // Brings the seed into 1..RandM - 1: 0 becomes 1 and -5 becomes 6. A zero must not reach
    // Random, which would turn it into RandM and then return RandM for ever.
    if (seed <= 0) seed = -(seed % (RandM - 1)) + 1;
    if (seed > RandM - 1) seed = RandM - 1;
    return seed;
}

long Random(long seed) {
    // Computes RandA * seed mod RandM without forming the full product, so that a 32-bit long is
    // enough. For seed 127773 the first term is 0 and the second 2836; adding RandM to -2836 gives
    // 2147480811.
    long result = RandA * (seed % RandQ) - RandR * (seed / RandQ);
    if (result <= 0) result += RandM;
    return result;
}

// 64 bits: the reference code's ints double with every octave and would overflow on wide tiles.
struct Stitch {
    std::int64_t width = 0, height = 0, wrapX = 0, wrapY = 0;
};

// The tables are filled once from the seed and only read afterwards. All four channels share the
// permutation in lattice_, but each has its own gradients, so the channels differ at the same
// point.
class Noise {
public:
    // The order of the draws is part of the result: channel by channel, entry by entry, two
    // components each, then the shuffle, all from one running seed. Reordering the loops would
    // change the picture for a given seed.
    explicit Noise(long seed) {
        seed = SetupSeed(seed);
        int i = 0;
        for (int k = 0; k < 4; ++k)
            for (i = 0; i < BSize; ++i) {
                lattice_[i] = i;
                // The remainder 0..511 becomes a component from -1 to 255/256.
                for (int j = 0; j < 2; ++j) gradient_[k][i][j] = static_cast<double>(((seed = Random(seed)) % (BSize + BSize)) - BSize) / BSize;
                const double s = std::sqrt(gradient_[k][i][0] * gradient_[k][i][0] + gradient_[k][i][1] * gradient_[k][i][1]);
                // Both components can be drawn as 0; that gradient stays zero instead of being
                // divided by zero.
                if (s > 0) {
                    gradient_[k][i][0] /= s;
                    gradient_[k][i][1] /= s;
                }
            }
        // Here i is still BSize from the loop above, so the shuffle runs from entry 255 down to 1.
        while (--i) {
            const int k = lattice_[i];
            const int j = static_cast<int>((seed = Random(seed)) % BSize);
            lattice_[i] = lattice_[j];
            lattice_[j] = k;
        }
        // Repeats the start of both tables after entry 255, so that a sum of two values up to 255,
        // as in lattice_[i + by0], needs no masking.
        for (i = 0; i < BSize + 2; ++i) {
            lattice_[BSize + i] = lattice_[i];
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 2; ++j) gradient_[k][BSize + i][j] = gradient_[k][i][j];
        }
    }

    // Hashes the four corners of the cell around the point to gradients, takes the dot product of
    // each with the offset from its corner, and blends the four, first along x and then along y.
    double Noise2(int channel, double vx, double vy, const Stitch* stitch) const {
        auto split = [](double v, std::int64_t& b0, std::int64_t& b1, double& r0, double& r1) {
            // The shift by PerlinN lets truncation act as floor for v down to -PerlinN: -0.25
            // becomes 4095.75, which gives cell 255 after masking and offset 0.75.
            const double t = v + PerlinN;
            const double whole = std::floor(t) == t ? t : std::trunc(t);
            const long long it = static_cast<long long>(whole);
            b0 = it & BM;
            b1 = (b0 + 1) & BM;
            r0 = t - whole;
            r1 = r0 - 1.0;
        };
        std::int64_t bx0, bx1, by0, by1;
        double rx0, rx1, ry0, ry1;
        split(vx, bx0, bx1, rx0, rx1);
        split(vy, by0, by1, ry0, ry1);
        if (stitch) {
            if (bx0 >= stitch->wrapX) bx0 -= stitch->width;
            if (bx1 >= stitch->wrapX) bx1 -= stitch->width;
            if (by0 >= stitch->wrapY) by0 -= stitch->height;
            if (by1 >= stitch->wrapY) by1 -= stitch->height;
        }
        bx0 &= BM, bx1 &= BM, by0 &= BM, by1 &= BM;
        const int i = lattice_[bx0 & BM], j = lattice_[bx1 & BM];
        const int b00 = lattice_[i + by0], b10 = lattice_[j + by0], b01 = lattice_[i + by1], b11 = lattice_[j + by1];
        // Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a
        // crease.
        auto curve = [](double t) { return t * t * (3. - 2. * t); };
        auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
        const double sx = curve(rx0), sy = curve(ry0);
        const double* q = gradient_[channel][b00];
        double u = rx0 * q[0] + ry0 * q[1];
        q = gradient_[channel][b10];
        double v = rx1 * q[0] + ry0 * q[1];
        const double a = lerp(sx, u, v);
        q = gradient_[channel][b01];
        u = rx0 * q[0] + ry1 * q[1];
        q = gradient_[channel][b11];
        v = rx1 * q[0] + ry1 * q[1];
        const double b = lerp(sx, u, v);
        return lerp(sy, a, b);
    }

private:
    int lattice_[BSize + BSize + 2]{};
    double gradient_[4][BSize + BSize + 2][2]{};
};

// A lattice coordinate the noise can take: the integer part of v + PerlinN must fit an int.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }

} // namespace

void Turbulence(Canvas& out, const IntRect& area, const TurbulenceParams& p, const Transform& toUser) {
    // The fraction is dropped towards zero, and the clamp makes the cast fit a 32-bit long.
    const double seed = std::clamp(std::trunc(p.seed), -2147483647.0, 2147483647.0);
    const Noise noise(static_cast<long>(seed));
    // The tile is the area in user space (the stitching works on its bounds).
    const Point corner = toUser.Apply({1.0 * area.x0, 1.0 * area.y0});
    const Point far = toUser.Apply({1.0 * area.x1, 1.0 * area.y1});
    // The transform may mirror an axis and put the second corner before the first, hence the
    // minimum and the absolute differences.
    const double tileX = std::min(corner.x, far.x), tileY = std::min(corner.y, far.y);
    const double tileW = std::fabs(far.x - corner.x), tileH = std::fabs(far.y - corner.y);
    double fx = p.baseX, fy = p.baseY;
    Stitch base;
    const bool stitching = p.stitch && tileW > 0 && tileH > 0 && Usable(tileW * fx) && Usable(tileH * fy) &&
                           Usable(tileX * fx) && Usable(tileY * fy);
    if (stitching) {
        // Moves the frequency to a neighbour that gives a whole number of cells across the size,
        // choosing the one closer by ratio. For f = 0.023 and size 100 the choices are 0.02 and
        // 0.03; 1.15 is below 1.30, so 0.02 wins and the width becomes 2. If the lower one is 0,
        // the upper is taken.
        auto adjust = [](double f, double size) {
            if (f == 0) return f;
            const double lo = std::floor(size * f) / size, hi = std::ceil(size * f) / size;
            return lo > 0 && f / lo < hi / f ? lo : hi;
        };
        fx = adjust(fx, tileW);
        fy = adjust(fy, tileH);
        base.width = static_cast<std::int64_t>(tileW * fx + 0.5);
        base.wrapX = static_cast<std::int64_t>(tileX * fx + PerlinN + static_cast<double>(base.width));
        base.height = static_cast<std::int64_t>(tileH * fy + 0.5);
        base.wrapY = static_cast<std::int64_t>(tileY * fy + PerlinN + static_cast<double>(base.height));
    }
    const int octaves = std::clamp(p.octaves, 0, 24); // past 24 the octaves are below one part in 2^24
    for (std::int32_t y = std::max(area.y0, 0); y < std::min(area.y1, out.height); ++y)
        for (std::int32_t x = std::max(area.x0, 0); x < std::min(area.x1, out.width); ++x) {
            const Point u = toUser.Apply({1.0 * x, 1.0 * y});
            Rgba c{};
            for (int channel = 0; channel < 4; ++channel) {
                double vx = u.x * fx, vy = u.y * fy, ratio = 1, sum = 0;
                // A fresh copy for each channel, because the octave loop doubles it.
                Stitch stitch = base;
                for (int o = 0; o < octaves && Usable(vx) && Usable(vy); ++o) {
                    const double n = noise.Noise2(channel, vx, vy, stitching ? &stitch : nullptr);
                    sum += (p.fractalNoise ? n : std::fabs(n)) / ratio;
                    vx *= 2, vy *= 2, ratio *= 2;
                    if (stitching && stitch.width < (std::int64_t{1} << 40) && stitch.height < (std::int64_t{1} << 40)) {
                        stitch.width += stitch.width;
                        // The wrap value contains PerlinN once, so doubling it must take one
                        // PerlinN away again: 4106 becomes 4116, not 8212.
                        stitch.wrapX = 2 * stitch.wrapX - PerlinN;
                        stitch.height += stitch.height;
                        stitch.wrapY = 2 * stitch.wrapY - PerlinN;
                    }
                }
                // Fractal sums are signed and get centred on 0.5, so with no octaves each channel
                // is 0.5; the other kind stays at 0. StoreStraight clamps sums that leave 0..1.
                c[channel] = p.fractalNoise ? (sum + 1) / 2 : sum;
            }
            StoreStraight(out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * 4, c);
        }
}

} // namespace wk::qzic::svg
