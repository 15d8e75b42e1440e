#include "win/resources/allocation_seam.h"

#include "base/zeroed_allocation.h"

#include <atomic>

namespace wk::qzic {

namespace {
// Atomic, since decoders may allocate on the imaging component's threads.
std::atomic<long> failAt{0};
std::atomic<long> seen{0};
std::atomic<Allocation> refused{Allocation::Heap};

// The engines' zero-filled buffers ask the seam from the moment the library is loaded, before any
// of its code can run.
const bool zeroedBlocksAsk = (wk::SetZeroedAllocationRefusal([]() noexcept { return AllocationRefused(Allocation::Zeroed); }), true);
} // namespace

bool AllocationRefused(Allocation kind) noexcept {
    const long target = failAt.load(std::memory_order_relaxed);
    // After Arm(3) the third request counts to 3 and is refused, the fourth counts to 4 and
    // passes. Disarmed, the counter is not touched.
    if (target == 0 || seen.fetch_add(1, std::memory_order_relaxed) + 1 != target) return false;
    refused.store(kind);
    return true;
}

namespace allocation_test {
void Arm(long at) noexcept {
    // Disarmed first, so that no allocation on another thread meets the old target while the
    // counter restarts.
    failAt.store(0);
    seen.store(0);
    failAt.store(at);
}
long Seen() noexcept { return seen.load(); }
// Arm does not reset this, so it is meaningful only once Seen has reached the armed number.
Allocation Refused() noexcept { return refused.load(); }
} // namespace allocation_test

namespace seam {
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) noexcept {
    return AllocationRefused(Allocation::Global) ? nullptr : ::GlobalAlloc(flags, bytes);
}
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits) noexcept {
    if (AllocationRefused(Allocation::Bitmap)) return nullptr;
    return ::CreateDIBSection(dc, info, usage, bits, nullptr, 0);
}
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept {
    return AllocationRefused(Allocation::Bitmap) ? nullptr : ::CreateCompatibleBitmap(dc, width, height);
}
} // namespace seam

} // namespace wk::qzic
