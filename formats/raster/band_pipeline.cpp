#include "formats/raster/band_pipeline.h"

#include <cstring>
#include <system_error>

namespace wk::qzic {

namespace {

// Spins with the processor's pause hint, and gives the core away now and then: a yield is a
// system call, and one at every turn slowed the other thread of the pair by some 10 % under Wine.
template <typename Done>
void WaitFor(Done done) {
    for (unsigned spin = 0; !done(); ++spin) {
        if (spin % 256 == 255) {
            std::this_thread::yield();
        } else {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

} // namespace

BandPipeline::BandPipeline(BandedResample& scaler) : scaler_(scaler) {
    try {
        worker_ = std::thread([this] { Reduce(); });
    } catch (const std::system_error&) {
        // The system refused a thread: the bands go straight in. Memory refused to one goes on as
        // any other allocation's failure.
    }
}

BandPipeline::~BandPipeline() {
    if (!worker_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    worker_.join();
}

std::uint8_t* BandPipeline::NextBand(std::size_t bytes) {
    Band& into = bands_[next_];
    // The scaler's thread leaves a buffer alone until it is full again.
    WaitFor([&] { return !into.full.load(std::memory_order_acquire) || refused_.load(std::memory_order_acquire); });
    if (into.bytes.size() < bytes) into.bytes.resize(bytes);
    return into.bytes.data();
}

bool BandPipeline::Feed(const ConstRasterView& band) {
    if (!worker_.joinable()) {
        if (!refused_.load(std::memory_order_relaxed) && !scaler_.Feed(band))
            refused_.store(true, std::memory_order_relaxed);
        return !refused_.load(std::memory_order_relaxed);
    }
    Band& into = bands_[next_];
    ConstRasterView taken = band;
    if (band.pixels != into.bytes.data()) {
        const std::size_t row = band.width > 0 ? static_cast<std::size_t>(band.width) * 3 : 0;
        const std::size_t rows = band.height > 0 ? static_cast<std::size_t>(band.height) : 0;
        std::uint8_t* copy = NextBand(row * rows);
        for (std::size_t y = 0; y < rows; ++y)
            std::memcpy(copy + y * row, band.Row(static_cast<std::int32_t>(y)), row);
        taken = {copy, band.width, band.height, static_cast<std::ptrdiff_t>(row)};
    }
    if (refused_.load(std::memory_order_acquire)) return false;
    into.width = taken.width;
    into.height = taken.height;
    into.stride = taken.stride;
    into.full.store(true, std::memory_order_release);
    next_ ^= 1;
    return true;
}

bool BandPipeline::Finish() {
    if (worker_.joinable())
        WaitFor([&] {
            return (!bands_[0].full.load(std::memory_order_acquire) && !bands_[1].full.load(std::memory_order_acquire)) ||
                   refused_.load(std::memory_order_acquire);
        });
    return !refused_.load(std::memory_order_acquire);
}

void BandPipeline::Reduce() {
    for (int taken = 0;; taken ^= 1) {
        Band& band = bands_[taken];
        WaitFor([&] { return band.full.load(std::memory_order_acquire) || stop_.load(std::memory_order_acquire); });
        if (stop_.load(std::memory_order_acquire)) return;
        // After a refusal no band is read again: the producer may then write anywhere.
        if (!refused_.load(std::memory_order_acquire) &&
            !scaler_.Feed({band.bytes.data(), band.width, band.height, band.stride}))
            refused_.store(true, std::memory_order_release);
        band.full.store(false, std::memory_order_release);
    }
}

} // namespace wk::qzic
