#pragma once
// The one place where the library's allocations can be made to fail: GlobalAlloc, the two bitmap
// creations, the engines' zero-filled buffers (base/zeroed_allocation.h, whose refusal check the
// seam installs when the library is loaded) and (in the allocation test, through its replacement
// of operator new) the C++ heap all ask AllocationRefused() first. A test arms it to refuse the N-th allocation from then on,
// for N = 1, 2, 3, ..., as SQLite's tests do, and so reaches every failure path in turn.
// Disarmed, it refuses nothing.
#include <windows.h>

namespace wk::qzic {

enum class Allocation { Heap, Global, Bitmap, Zeroed };

// True when the allocation about to be made is the one to refuse.
bool AllocationRefused(Allocation kind) noexcept;

namespace allocation_test {
// From now on the failAt-th allocation (1 = the next) is refused, and only that one; 0 disarms.
void Arm(long failAt) noexcept;
// Allocations asked for since the last Arm.
long Seen() noexcept;
// The kind of the allocation that was refused since the last Arm, if one was.
Allocation Refused() noexcept;
} // namespace allocation_test

// The system's allocators behind the seam; each gives null when refused, as on a real shortage.
namespace seam {
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) noexcept;
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits) noexcept;
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept;
} // namespace seam

} // namespace wk::qzic
