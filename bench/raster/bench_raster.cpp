// The scaler against stb_image_resize (box filter for reductions, triangle for enlargements),
// libvips (one thread, no cache; the faster of vips_resize and vips_shrink + vips_reduce) and a
// memcpy of the source, the physical floor. Throughput in megapixels of source per second.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include "bench/support/bench_report.h"
#include "formats/raster/bilinear_scale.h"
#include "formats/raster/dib_stride.h"

namespace wk::qzic::bench {
namespace {

// sw and sh are the source size, tw and th the target size, in pixels.
struct Case {
    const char* name;
    int sw, sh, tw, th;
};

const Case cases[] = {
    {"reduce_4000x3000_to_1000x750", 4000, 3000, 1000, 750},
    {"reduce_4000x3000_to_333x250", 4000, 3000, 333, 250},
    {"reduce_6000x4000_to_150x100", 6000, 4000, 150, 100},
    // An A4 page at 300 dpi fitted to an 850 x 1200 window: a small ratio (2.9).
    {"reduce_2480x3508_to_848x1200", 2480, 3508, 848, 1200},
    // A 2000 x 1500 photograph fitted to an 800 x 600 window: ratio 2.5.
    {"reduce_2000x1500_to_800x600", 2000, 1500, 800, 600},
    // The same photograph stretched to an 850 x 1200 window, as bench-paint shows it: 2.35 across,
    // 1.25 down, so that most boxes span two source rows and have no inner rows.
    {"reduce_2000x1500_to_850x1200", 2000, 1500, 850, 1200},
    {"enlarge_1920x1080_to_3840x2160", 1920, 1080, 3840, 2160},
};

struct Bitmap {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    // bytes is sized from stride, so stride must stay declared before it: members are initialised
    // in declaration order.
    Bitmap(int w, int h) : width(w), height(h), stride(DibStride(w, 24)), bytes(static_cast<std::size_t>(stride) * h) {}
};

// A photograph-like source: smooth gradients with noise, so that no filter meets flat areas only.
const Bitmap& Source(int w, int h) {
    // The first two cases share one 4000 x 3000 source. References into a std::map stay valid as
    // others are added, so callers can hold the result.
    static std::map<std::pair<int, int>, Bitmap> made;
    auto [it, fresh] = made.try_emplace({w, h}, w, h);
    if (fresh) {
        // Seeding from the size alone gives the same picture on each run.
        std::mt19937 random(w * 31 + h);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The gradients can pass 255: channel 0 in the last corner of a 4000 x 3000
                    // source is (254 + 764) / 2 = 509, so the clamp below is needed to stop the
                    // byte from wrapping.
                    const int base = (x * (c + 1) * 255 / w + y * (3 - c) * 255 / h) / 2;
                    it->second.bytes[static_cast<std::size_t>(y) * it->second.stride + x * 3 + c] =
                        static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
                }
    }
    return it->second;
}

void Finish(benchmark::State& state, const Case& c) {
    // Items are source pixels even when enlarging, so the rates of one case compare directly
    // whatever the target size.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.sw) * c.sh);
}

void Ours(benchmark::State& state, Case c) {
    const Bitmap& source = Source(c.sw, c.sh);
    // Allocated once, outside the timed loop, so that only the scaling is measured.
    Bitmap target(c.tw, c.th);
    for (auto _ : state) {
        Resample({target.bytes.data(), c.tw, c.th, target.stride}, {source.bytes.data(), c.sw, c.sh, source.stride});
        benchmark::DoNotOptimize(target.bytes.data());
        benchmark::ClobberMemory();
    }
    Finish(state, c);
}

// The same scaler fed the source in bands of `band` rows, as a decoder hands them out.
void OursBanded(benchmark::State& state, Case c, int band) {
    const Bitmap& source = Source(c.sw, c.sh);
    Bitmap target(c.tw, c.th);
    for (auto _ : state) {
        BandedResample banded({target.bytes.data(), c.tw, c.th, target.stride}, {c.sw, c.sh});
        for (int y = 0; y < c.sh; y += band)
            banded.Feed({source.bytes.data() + static_cast<std::size_t>(y) * source.stride, c.sw,
                         std::min(band, c.sh - y), source.stride});
        benchmark::DoNotOptimize(target.bytes.data());
        benchmark::ClobberMemory();
    }
    Finish(state, c);
}

void Stb(benchmark::State& state, Case c) {
    const Bitmap& source = Source(c.sw, c.sh);
    Bitmap target(c.tw, c.th);
    // The width alone decides; a case that shrinks one side and enlarges the other would get the
    // filter for its width.
    const stbir_filter filter = c.tw < c.sw ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    for (auto _ : state) {
        // Three channels without alpha; the linear colour space makes stb filter the stored values
        // as they are, without an sRGB conversion.
        stbir_resize_uint8_generic(source.bytes.data(), c.sw, c.sh, source.stride, target.bytes.data(), c.tw, c.th,
                                   target.stride, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, filter,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(target.bytes.data());
        benchmark::ClobberMemory();
    }
    Finish(state, c);
}

// Runs one vips pipeline from the source in memory to pixels in memory.
template <typename Build>
void Vips(benchmark::State& state, Case c, Build build) {
    const Bitmap& source = Source(c.sw, c.sh);
    // vips wants packed rows; the DIB padding is 0 for these widths.
    if (source.stride != c.sw * 3) {
        state.SkipWithError("padded rows");
        return;
    }
    for (auto _ : state) {
        // vips does not copy these pixels, so the source must outlive the image; the cache in
        // Source keeps it alive.
        VipsImage* in =
            vips_image_new_from_memory(source.bytes.data(), source.bytes.size(), c.sw, c.sh, 3, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || build(in, &out, c)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        std::size_t size = 0;
        // vips evaluates lazily: building the pipeline computes few or no pixels, and this call
        // does the work. Without it the loop would time little more than the setup.
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
    Finish(state, c);
}

// vips_resize takes target / source, so 4000 to 1000 is 0.25. Reductions keep the library's
// default kernel; enlargements use the linear one, like the triangle filter given to stb.
int VipsResize(VipsImage* in, VipsImage** out, const Case& c) {
    const double h = static_cast<double>(c.tw) / c.sw, v = static_cast<double>(c.th) / c.sh;
    if (c.tw > c.sw) return vips_resize(in, out, h, "vscale", v, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    return vips_resize(in, out, h, "vscale", v, nullptr);
}

// Integer box shrink, then the remaining fraction with a linear kernel.
int VipsShrinkReduce(VipsImage* in, VipsImage** out, const Case& c) {
    // For 2480 x 3508 to 848 x 1200 both factors are 2, which leaves about 1.46 for the reduce
    // step. The floor of 1 covers a side that does not shrink.
    const int hs = std::max(1, c.sw / c.tw), vs = std::max(1, c.sh / c.th);
    VipsImage* shrunk = nullptr;
    if (vips_shrink(in, &shrunk, hs, vs, nullptr)) return -1;
    // vips_reduce takes source / target, the inverse of vips_resize. Measuring from the shrunk
    // image's real size absorbs the rounding of the first step.
    const int status = vips_reduce(shrunk, out, static_cast<double>(shrunk->Xsize) / c.tw,
                                   static_cast<double>(shrunk->Ysize) / c.th, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    // Drops only this function's reference; the output holds its own on the image it reads from.
    g_object_unref(shrunk);
    return status;
}

void Memcpy(benchmark::State& state, Case c) {
    const Bitmap& source = Source(c.sw, c.sh);
    std::vector<std::uint8_t> copy(source.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.bytes.data(), source.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Finish(state, c);
}

void Register() {
    for (const Case& c : cases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), Ours, c)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/stb").c_str(), Stb, c)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (BandedResample::Reduces({c.tw, c.th}, {c.sw, c.sh})) {
            // The streamed form against the whole-source form: the same work, so the same time.
            const std::string banded = name + "_in_bands_of_16";
            benchmark::RegisterBenchmark((banded + "/ours").c_str(),
                                         [](benchmark::State& s, Case k) { OursBanded(s, k, 16); }, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((banded + "/whole").c_str(), Ours, c)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        benchmark::RegisterBenchmark((name + "/vips").c_str(),
                                     [](benchmark::State& s, Case k) { Vips(s, k, VipsResize); }, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (c.tw < c.sw)
            benchmark::RegisterBenchmark((name + "/vips_shrink_reduce").c_str(),
                                         [](benchmark::State& s, Case k) { Vips(s, k, VipsShrinkReduce); }, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), Memcpy, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace
} // namespace wk::qzic::bench

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    // The scaler runs on one thread; so does the peer.
    vips_concurrency_set(1);
    // With the operation cache off, a repeated operation is computed again rather than answered
    // from an earlier iteration.
    vips_cache_set_max(0);
    wk::qzic::bench::Register();
    const int status = wk::qzic::bench::RunAndReport(argc, argv);
    vips_shutdown();
    return status;
}
