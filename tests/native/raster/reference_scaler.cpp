/*
 * Scales 24-bit images pixel by pixel to give the bytes that another scaler's output is compared
 * with. ReferenceResample picks the path: a target that is no larger in either direction and
 * smaller in at least one is averaged by area, and everything else is interpolated. The bilinear
 * path calls the area average itself when just one direction shrinks, then interpolates the
 * reduced copy. Results travel through the target image, whose size the caller sets beforehand,
 * and nothing is kept between calls.
 */
#include "tests/native/raster/reference_scaler.h"

#include <algorithm>
#include <cmath>

namespace wk::qzic::test {
namespace {

// 32-bit signed arithmetic with wrap-around, as the machine does it.
std::int32_t I32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

} // namespace

// An empty target or one larger than the source in either direction is left untouched.
void ReferenceAreaAverage(Image& target, const Image& source) {
    const int sw = source.width, sh = source.height, tw = target.width, th = target.height;
    if (!(0 < th && th <= sh && 0 < tw && tw <= sw)) return;
    const double ry = static_cast<double>(sh) / th;
    const double rx = static_cast<double>(sw) / tw;
    auto P = [&](int x, int y, int c) { return static_cast<double>(source.at(x, y, c)); };
    // Edges are built by repeated addition, not as i × ry. The two can differ in the last bit,
    // which may move an edge across a whole number and change the rows it covers.
    double y0 = 0;
    for (int i = 0; i < th; ++i) {
        const double y1 = y0 + ry;
        double x0 = 0;
        for (int j = 0; j < tw; ++j) {
            const double x1 = x0 + rx;
            const int m = static_cast<int>(x0), l = static_cast<int>(x1);
            const int u = static_cast<int>(y0), t = static_cast<int>(y1);
            // v and w are the covered shares of the first and last columns, B and D those of the
            // first and last rows. From 3 columns to 2, the second target column spans 1.5 to 3: m
            // = 1, v = 0.5, l = 3, w = 0.
            const double v = 1 - (x0 - m), w = x1 - l, B = 1 - (y0 - u), D = y1 - t;
            const bool interiorColumns = l - m >= 2, interiorRows = t - u >= 2;
            for (int c = 0; c < 3; ++c) {
                // The order of the sums below matters: floating-point addition is not associative,
                // and a last-bit difference just under a whole number changes the truncated byte.
                double s = 0;
                if (interiorColumns && interiorRows && u + 1 < sh && m + 1 < sw)
                    for (int r = u + 1; r < t; ++r)
                        for (int x = m + 1; x < l; ++x) s += P(x, r, c);
                if (interiorRows && u + 1 < sh) {
                    double column = 0;
                    for (int r = u + 1; r < t; ++r) column += P(m, r, c);
                    s += v * column;
                    // When the right edge lands on the image border, l equals sw and there is no
                    // such column to read; t and sh are handled alike below.
                    if (l != sw) {
                        column = 0;
                        for (int r = u + 1; r < t; ++r) column += P(l, r, c);
                        s += w * column;
                    }
                }
                if (interiorColumns) {
                    double row = 0;
                    for (int x = m + 1; x < l; ++x) row += P(x, u, c);
                    s += B * row;
                    if (t != sh) {
                        row = 0;
                        for (int x = m + 1; x < l; ++x) row += P(x, t, c);
                        s += D * row;
                    }
                }
                s += (v * B) * P(m, u, c);
                if (l != sw) s += (w * B) * P(l, u, c);
                if (t != sh) {
                    s += (v * D) * P(m, t, c);
                    if (l != sw) s += (w * D) * P(l, t, c);
                }
                // Dividing by the covered area rx × ry turns the weighted sum into a mean, and the
                // cast drops the fraction.
                target.at(j, i, c) = static_cast<std::uint8_t>(static_cast<int>(s / (rx * ry)));
            }
            x0 = x1;
        }
        y0 = y1;
    }
}

void ReferenceBilinear(Image& target, const Image& original) {
    const int tw = target.width, th = target.height;
    Image source = original;
    if (tw < original.width || th < original.height) {
        // Each side takes the smaller of the two sizes, so 3 × 2 to 2 × 4 goes through 2 × 2. From
        // here on the source is no larger than the target.
        Image reduced(std::min(tw, original.width), std::min(th, original.height));
        ReferenceAreaAverage(reduced, original);
        source = reduced;
    }
    const int sw = source.width, sh = source.height;
    // The step maps the first and last target columns onto the first and last source columns; a
    // single column gets step 0, which avoids dividing by zero.
    const double gx = tw < 2 ? 0.0 : static_cast<double>(sw - 1) / (tw - 1);
    const double gy = th < 2 ? 0.0 : static_cast<double>(sh - 1) / (th - 1);
    std::vector<int> xi(tw), xf(tw), yi(th), yf(th);
    double x = 0;
    for (int k = 0; k < tw; ++k) {
        xi[k] = static_cast<int>(std::floor(x));
        // Scaling by 255.9 keeps the fraction within 0 to 255; one half becomes 127.
        xf[k] = static_cast<int>(std::floor((x - std::floor(x)) * 255.9));
        x += gx;
    }
    double y = 0;
    for (int k = 0; k < th; ++k) {
        yi[k] = static_cast<int>(std::floor(y));
        yf[k] = static_cast<int>(std::floor((y - std::floor(y)) * 255.9));
        y += gy;
    }
    std::vector<const std::uint8_t*> rows(sh + 1);
    for (int y = 0; y < sh; ++y) rows[y] = source.bytes.data() + y * source.stride;
    // The last row is entered twice because yi can reach sh - 1 and the row after it is read as
    // well.
    rows[sh] = rows[sh - 1];
    // J counts the leading columns that still have a right neighbour. The loop ends because sw > 1
    // implies tw > 1 here, so gx is positive.
    int J = 0;
    if (sw > 1) {
        x = 0;
        do {
            ++J;
            x += gx;
        } while (std::floor(x) < sw - 1);
    }
    for (int r = 0; r < th; ++r) {
        const int b = yf[r];
        const std::uint8_t* R0 = rows[yi[r]];
        const std::uint8_t* R1 = rows[yi[r] + 1];
        std::uint8_t* out = target.bytes.data() + r * target.stride;
        for (int k = 0; k < J; ++k) {
            const int c = xf[k], p = 3 * xi[k];
            std::int32_t d = R0[p + 2] << 16 | R0[p + 1];
            // Red sits 16 bits above green and one multiplication serves both. From (0, 255) to
            // (255, 0) with c = 191 the product 16711425 × 191 wraps past 32 bits, yet the mask
            // still leaves red 190 and green 64.
            d = I32((I32(static_cast<std::int64_t>((R0[p + 5] << 16) + R0[p + 4] - d) * c) >> 8) + d) & 0x00FF00FF;
            std::int32_t e = R1[p + 2] << 16 | R1[p + 1];
            e = I32((I32(static_cast<std::int64_t>((R1[p + 5] << 16) + R1[p + 4] - e) * c) >> 8) + e) & 0x00FF00FF;
            // No mask is needed after this step, since the stores keep just bits 0 to 7 and 16 to
            // 23.
            d = I32(d + (I32(static_cast<std::int64_t>(e - d) * b) >> 8));
            out[k * 3 + 1] = static_cast<std::uint8_t>(d);
            out[k * 3 + 2] = static_cast<std::uint8_t>(d >> 16);
            const std::int32_t h = R0[p] + (c * (R0[p + 3] - R0[p]) >> 8);
            out[k * 3] = static_cast<std::uint8_t>(h + ((((c * (R1[p + 3] - R1[p]) >> 8) + R1[p] - h) * b) >> 8));
        }
        // These columns lie on the last source column, where reading a right neighbour would pass
        // the row's end, so they blend vertically alone. With a source one pixel wide, J is 0 and
        // all columns come here.
        for (int k = J; k < tw; ++k) {
            const int p = 3 * xi[k];
            std::int32_t d = R0[p + 2] * 0x10000 + R0[p + 1];
            d = I32(d + (I32(static_cast<std::int64_t>((R1[p + 2] * 0x10000 + R1[p + 1]) - d) * b) >> 8));
            out[k * 3 + 2] = static_cast<std::uint8_t>(d >> 16);
            out[k * 3 + 1] = static_cast<std::uint8_t>(d);
            out[k * 3] = static_cast<std::uint8_t>(R0[p] + (b * (R1[p] - R0[p]) >> 8));
        }
    }
}

// Equal sizes take the bilinear path, where whole steps and zero fractions reproduce the source.
void ReferenceResample(Image& target, const Image& source) {
    const int sw = source.width, sh = source.height, tw = target.width, th = target.height;
    if ((th < sh && tw <= sw) || (th == sh && tw < sw))
        ReferenceAreaAverage(target, source);
    else
        ReferenceBilinear(target, source);
}

} // namespace wk::qzic::test
