#pragma once
// A BandedResample fed from a second thread, so that the scaler reduces one band while the
// producer (a decoder) makes the next: decoding and reducing then take the longer of the two
// instead of their sum. The producer writes each band into one of two buffers (or has it copied
// there), which the scaler's thread takes in order, so the result is that of feeding the scaler
// directly, byte for byte. When the system refuses a thread the bands go to the scaler directly,
// on the producer's thread; no memory for one is std::bad_alloc, as for any allocation.
//
// The scaler's thread touches only the scaler, its target and the copies: the producer's memory
// (a host's bytes among it) is read on the producer's thread alone.
//
// The two threads hand the buffers over through atomic flags and wait by spinning: a band takes
// a millisecond or two either way, and a wait on a condition variable costs milliseconds under
// Wine (every wake is a round trip to the server), far more than the overlap gains.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "formats/raster/bilinear_scale.h"

namespace wk::qzic {

class BandPipeline {
public:
    // `scaler` must outlive the object. Throws std::bad_alloc when the thread's memory cannot be had.
    explicit BandPipeline(BandedResample& scaler);
    // Stops the scaler's thread; a band not yet taken is dropped.
    ~BandPipeline();
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;

    // A buffer of `bytes` for the producer to write its next band into, once the scaler's thread
    // is done with it: a band fed from there is handed over without a copy. Throws
    // std::bad_alloc when its memory cannot be had.
    std::uint8_t* NextBand(std::size_t bytes);
    // Hands a band on, as BandedResample::Feed. False once the scaler has refused a band (this
    // one or, on its thread, one before): the producer should stop. A band elsewhere than in
    // NextBand's buffer is copied (std::bad_alloc when the copy's memory cannot be had).
    bool Feed(const ConstRasterView& band);
    // Waits until the scaler has taken every band; false when it refused one.
    bool Finish();

    bool Threaded() const noexcept { return worker_.joinable(); }

private:
    struct Band {
        std::vector<std::uint8_t> bytes;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::ptrdiff_t stride = 0;
        std::atomic<bool> full{false}; // handed over and not yet taken by the scaler
    };

    void Reduce();

    BandedResample& scaler_;
    Band bands_[2];
    int next_ = 0; // the buffer the producer fills next
    std::atomic<bool> stop_{false};
    std::atomic<bool> refused_{false};
    std::thread worker_;
};

} // namespace wk::qzic
