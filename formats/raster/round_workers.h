#pragma once
// A few threads that run one job each per round, the caller's thread taking job 0, so that one
// step of work splits across cores and the round still ends before Run returns. Rounds follow
// each other closely (a decoder's bands), so between them the threads first spin for a moment
// and only then sleep: waking a sleeping thread costs more than a band's share of the work on
// some systems. Internal to formats/raster.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wk::qzic::raster {

class RoundWorkers {
public:
    // Jobs 1 to count − 1 get a thread each. One that the system refuses (std::system_error) runs on
    // the caller's thread instead; std::bad_alloc passes on. `job` must not throw.
    RoundWorkers(std::size_t count, std::function<void(std::size_t)> job);
    ~RoundWorkers();
    RoundWorkers(const RoundWorkers&) = delete;
    RoundWorkers& operator=(const RoundWorkers&) = delete;

    // Runs every job once and returns when all have finished.
    void Run() noexcept;

private:
    void Serve(std::size_t index) noexcept;
    void Stop() noexcept;

    std::size_t count_;
    std::function<void(std::size_t)> job_;
    std::atomic<std::uint64_t> round_{0};
    std::atomic<std::size_t> running_{0};
    std::atomic<bool> stopping_{false};
    // For the threads that have given up spinning, and for the caller waiting on the last one.
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    std::vector<std::thread> threads_; // thread i runs job i + 1
};

} // namespace wk::qzic::raster
