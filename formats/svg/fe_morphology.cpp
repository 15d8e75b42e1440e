// feMorphology (Filter Effects 1, 9.15): the minimum (erode) or maximum (dilate) of each channel
// over a (2 rx + 1) × (2 ry + 1) window, taken as two passes of a sliding window whose
// monotonic queue makes the cost independent of the radius. Pixels outside the image are not
// part of any window.
#include <deque>
#include <vector>

#include "formats/svg/filter_primitives.h"

namespace wk::qzic::svg {

namespace {

void Pass(Canvas& image, bool horizontal, bool dilate, std::int32_t radius) {
    if (radius <= 0) return;
    const std::int32_t lines = horizontal ? image.height : image.width;
    const std::int32_t n = horizontal ? image.width : image.height;
    const std::size_t stride = horizontal ? 4 : static_cast<std::size_t>(image.width) * 4;
    const std::size_t lineStep = horizontal ? static_cast<std::size_t>(image.width) * 4 : 4;
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(n));
    std::deque<std::int32_t> queue;
    auto better = [dilate](std::uint8_t a, std::uint8_t b) { return dilate ? a >= b : a <= b; };
    for (std::int32_t l = 0; l < lines; ++l) {
        std::uint8_t* line = image.pixels.data() + l * lineStep;
        for (int c = 0; c < 4; ++c) {
            for (std::int32_t i = 0; i < n; ++i) copy[i] = line[i * stride + c];
            queue.clear();
            std::int64_t next = 0; // the next pixel to enter the window
            for (std::int32_t i = 0; i < n; ++i) {
                const std::int64_t last = std::min<std::int64_t>(n - 1, std::int64_t{i} + radius);
                for (; next <= last; ++next) {
                    while (!queue.empty() && better(copy[next], copy[queue.back()])) queue.pop_back();
                    queue.push_back(static_cast<std::int32_t>(next));
                }
                while (queue.front() < std::int64_t{i} - radius) queue.pop_front();
                line[i * stride + c] = copy[queue.front()];
            }
        }
    }
}

} // namespace

Canvas Morphology(const Canvas& in, bool dilate, std::int32_t rx, std::int32_t ry) {
    Canvas out = in;
    Pass(out, true, dilate, std::min(rx, in.width));
    Pass(out, false, dilate, std::min(ry, in.height));
    return out;
}

} // namespace wk::qzic::svg
