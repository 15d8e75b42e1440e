#include "formats/raster/round_workers.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace wk::qzic::raster {
namespace {

// How long a thread spins before it sleeps: a little more than the gap between two bands.
constexpr auto SpinFor = std::chrono::microseconds(300);

inline void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready` holds or SpinFor has passed; whether it holds.
template <typename Ready>
bool SpinUntil(const Ready& ready) noexcept {
    const auto until = std::chrono::steady_clock::now() + SpinFor;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

} // namespace

RoundWorkers::RoundWorkers(std::size_t count, std::function<void(std::size_t)> job)
    : count_(count), job_(std::move(job)) {
    threads_.reserve(count > 0 ? count - 1 : 0);
    try {
        while (threads_.size() + 1 < count_) {
            const std::size_t index = threads_.size() + 1;
            threads_.emplace_back([this, index] { Serve(index); });
        }
    } catch (const std::system_error&) {
        // The jobs without a thread run on the caller's.
    } catch (...) {
        Stop();
        throw;
    }
}

RoundWorkers::~RoundWorkers() { Stop(); }

void RoundWorkers::Stop() noexcept {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

void RoundWorkers::Run() noexcept {
    running_ = threads_.size();
    {
        // Under the mutex, so that a thread about to sleep sees the new round or is woken.
        const std::lock_guard<std::mutex> lock(mutex_);
        ++round_;
    }
    started_.notify_all();
    job_(0);
    for (std::size_t index = threads_.size() + 1; index < count_; ++index) job_(index);
    const auto finished = [this] { return running_ == 0; };
    if (SpinUntil(finished)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, finished);
}

void RoundWorkers::Serve(std::size_t index) noexcept {
    std::uint64_t seen = 0;
    for (;;) {
        const auto due = [&] { return stopping_ || round_ != seen; };
        if (!SpinUntil(due)) {
            std::unique_lock<std::mutex> lock(mutex_);
            started_.wait(lock, due);
        }
        if (stopping_) return;
        seen = round_;
        job_(index);
        if (--running_ == 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

} // namespace wk::qzic::raster
