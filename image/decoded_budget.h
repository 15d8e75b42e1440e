#pragma once
// The process-wide budget for decoded bitmaps. A grid of thumbnails holds hundreds of raster
// pictures, each small on screen and large decoded; the budget keeps decoded bitmaps only up to
// a total size. A dropped bitmap is rebuilt from the encoded bytes by the next DecodedBitmapUse;
// the display bitmap is not touched, so a repaint at an unchanged size decodes nothing.
//
// What goes first: it resists scans. A new decode waits in a small probation window (an eighth
// of the budget) and goes first when it is not used again; a bitmap used again while decoded
// joins the main list, of which the least recently painted goes first. What leaves the window
// enters the main list while that has room, and once it is full only in place of a bitmap whose
// picture was used less often. So painting a
// grid that does not fit keeps the bitmaps the budget has, and the next pass (a zoom step) finds
// them, where dropping the least recently painted would have dropped each just before its turn.
//
// What counts: every decoded bitmap except one that painting shows at its own size or larger
// (then it is no larger than the display bitmap, often it is what the window shows, and dropping
// it would save nothing). What is never dropped: a bitmap that a use holds.
//
// Threads: controls normally live on one thread, but a host may run controls on several. The
// list is one for the process and every change of a slot (its bitmap, links and holders) takes
// the budget's lock, so a control may drop another thread's idle bitmap but never one that is
// being drawn, saved or copied. Nothing slow (decoding, drawing) runs under the lock.
#include <cstdint>

namespace wk::qzic {

struct DecodedBudgetCounts {
    std::uint64_t decodes = 0;   // bitmaps built by DecodedBitmapUse
    std::uint64_t evictions = 0; // bitmaps dropped to stay within the budget
    std::uint64_t held = 0;      // bytes of the bitmaps that count against the budget now
    std::uint64_t limit = 0;     // bytes
};

// A quarter of physical memory, at most 192 MB (why: decoded_budget.cpp).
std::uint64_t DefaultDecodedBudget() noexcept;

// Test and benchmark hooks: the counts so far, and another limit (dropping down to it at once).
DecodedBudgetCounts DecodedBudgetNow() noexcept;
void SetDecodedBudget(std::uint64_t bytes) noexcept;

// Counts one decode for the hooks (DecodedBitmapUse).
void CountDecode() noexcept;

} // namespace wk::qzic
