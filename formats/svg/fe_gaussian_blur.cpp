// feGaussianBlur (Filter Effects 1, 9.2). Deviations of 2 pixels and more take the three box
// blurs that the section describes, each a running sum, so that the cost does not grow with the
// deviation; smaller ones take a true Gaussian kernel, where box blurs would be visibly coarse.
#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

constexpr double Pi = 3.14159265358979323846;

// One line of `n` pixels, `stride` bytes apart, through a box of `size` pixels whose window
// reaches `left` pixels before the output pixel; outside the line is transparent.
void BoxLine(std::uint8_t* line, std::int32_t n, std::size_t stride, std::int32_t size, std::int32_t left,
             std::vector<std::uint32_t>& sums, std::vector<std::uint8_t>& copy) {
    copy.resize(static_cast<std::size_t>(n) * 4);
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) copy[static_cast<std::size_t>(i) * 4 + c] = line[i * stride + c];
    sums.assign(static_cast<std::size_t>(n + 1) * 4, 0);
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) sums[(i + 1) * 4 + c] = sums[i * 4 + c] + copy[static_cast<std::size_t>(i) * 4 + c];
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int64_t from = std::clamp<std::int64_t>(std::int64_t{i} - left, 0, n);
        const std::int64_t to = std::clamp<std::int64_t>(std::int64_t{i} - left + size, 0, n);
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t sum = sums[to * 4 + c] - sums[from * 4 + c];
            line[i * stride + c] = static_cast<std::uint8_t>((sum + size / 2) / size);
        }
    }
}

void KernelLine(std::uint8_t* line, std::int32_t n, std::size_t stride, const std::vector<double>& kernel,
                std::vector<std::uint8_t>& copy) {
    const auto radius = static_cast<std::int32_t>(kernel.size() / 2);
    copy.resize(static_cast<std::size_t>(n) * 4);
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) copy[static_cast<std::size_t>(i) * 4 + c] = line[i * stride + c];
    for (std::int32_t i = 0; i < n; ++i) {
        double sum[4] = {};
        for (std::int32_t k = -radius; k <= radius; ++k) {
            const std::int32_t j = i + k;
            if (j < 0 || j >= n) continue;
            const double w = kernel[k + radius];
            for (int c = 0; c < 4; ++c) sum[c] += w * copy[static_cast<std::size_t>(j) * 4 + c];
        }
        for (int c = 0; c < 4; ++c) line[i * stride + c] = static_cast<std::uint8_t>(std::clamp(sum[c] + 0.5, 0.0, 255.0));
    }
    // Premultiplied colour never exceeds its alpha after rounding.
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) line[i * stride + c] = std::min(line[i * stride + c], line[i * stride + 3]);
}

// Every line of the image along one axis.
void Pass(Canvas& image, bool horizontal, double sigma) {
    if (!(sigma > 0)) return;
    const std::int32_t lines = horizontal ? image.height : image.width;
    const std::int32_t n = horizontal ? image.width : image.height;
    const std::size_t stride = horizontal ? 4 : static_cast<std::size_t>(image.width) * 4;
    const std::size_t lineStep = horizontal ? static_cast<std::size_t>(image.width) * 4 : 4;
    std::vector<std::uint32_t> sums;
    std::vector<std::uint8_t> copy;
    if (sigma < 2.0) {
        const auto radius = static_cast<std::int32_t>(std::ceil(sigma * 3));
        std::vector<double> kernel(static_cast<std::size_t>(radius) * 2 + 1);
        double total = 0;
        for (std::int32_t k = -radius; k <= radius; ++k) total += kernel[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
        for (double& w : kernel) w /= total;
        for (std::int32_t l = 0; l < lines; ++l) KernelLine(image.pixels.data() + l * lineStep, n, stride, kernel, copy);
        return;
    }
    // d = floor(s · 3 · sqrt(2π) / 4 + 0.5), capped where every window holds the whole line.
    const double dd = std::floor(sigma * 3 * std::sqrt(2 * Pi) / 4 + 0.5);
    const auto d = static_cast<std::int32_t>(std::min(dd, 2.0 * n + 3));
    for (std::int32_t l = 0; l < lines; ++l) {
        std::uint8_t* line = image.pixels.data() + l * lineStep;
        if (d % 2 == 1) {
            for (int k = 0; k < 3; ++k) BoxLine(line, n, stride, d, d / 2, sums, copy);
        } else {
            BoxLine(line, n, stride, d, d / 2, sums, copy);
            BoxLine(line, n, stride, d, d / 2 - 1, sums, copy);
            BoxLine(line, n, stride, d + 1, d / 2, sums, copy);
        }
    }
}

} // namespace

void GaussianBlur(Canvas& image, double sigmaX, double sigmaY) {
    Pass(image, true, sigmaX);
    Pass(image, false, sigmaY);
}

} // namespace wk::qzic::svg
