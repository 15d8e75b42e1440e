/*
 * Hands out calloc blocks, given back with free, unless the check held in one process-wide atomic
 * refuses them.
 */
#include "base/zeroed_allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace wk {

namespace {
// Atomic: decoders may run on several threads.
std::atomic<AllocationRefusal> refusal{nullptr};
} // namespace

AllocationRefusal SetZeroedAllocationRefusal(AllocationRefusal check) noexcept { return refusal.exchange(check); }

void FreeZeroed::operator()(void* p) const noexcept { std::free(p); }

ZeroedBytes AllocateZeroed(std::size_t bytes) noexcept {
    // Loaded once, so a swap by another thread cannot turn the tested pointer null before the
    // call.
    const AllocationRefusal check = refusal.load();
    if (check && check()) return nullptr;
    return ZeroedBytes(static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
}

} // namespace wk
