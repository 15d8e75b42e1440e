#include "image/decoded_budget.h"

#include "image/decoded_bitmap.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace wk::qzic {

// The slots that count, oldest first, and their total size. Every member and every slot field
// is guarded by `lock`.
class DecodedBudget {
public:
    // Never destroyed: a control that outlives the library's static objects (a host that exits
    // with windows open) still finds its lock.
    static DecodedBudget& Instance() {
        static DecodedBudget* const budget = new DecodedBudget;
        return *budget;
    }

    std::mutex lock;
    std::uint64_t limit = DefaultDecodedBudget();
    std::uint64_t held = 0;
    std::uint64_t decodes = 0;
    std::uint64_t evictions = 0;

    bool Counts(const DecodedBitmap& slot) const noexcept { return slot.bitmap_ && !slot.exempt_; }

    void Link(DecodedBitmap& slot) noexcept {
        slot.older_ = newest_;
        slot.newer_ = nullptr;
        (newest_ ? newest_->newer_ : oldest_) = &slot;
        newest_ = &slot;
        slot.listed_ = true;
        held += slot.bytes_;
    }

    void Unlink(DecodedBitmap& slot) noexcept {
        if (!slot.listed_) return;
        (slot.older_ ? slot.older_->newer_ : oldest_) = slot.newer_;
        (slot.newer_ ? slot.newer_->older_ : newest_) = slot.older_;
        slot.older_ = slot.newer_ = nullptr;
        slot.listed_ = false;
        held -= slot.bytes_;
    }

    // Puts the slot where it belongs now: newest in the list when it counts, out of it otherwise.
    void Place(DecodedBitmap& slot) noexcept {
        Unlink(slot);
        if (Counts(slot)) Link(slot);
    }

    // Drops the oldest bitmaps that no use holds until the total fits. The bitmaps are handed
    // out, to be deleted after the lock is released.
    void Evict(UniqueBitmap* dropped, std::size_t room, std::size_t& count) noexcept {
        DecodedBitmap* slot = oldest_;
        while (held > limit && slot && count < room) {
            DecodedBitmap* next = slot->newer_;
            if (slot->holders_ == 0) {
                Unlink(*slot);
                dropped[count++] = std::move(slot->bitmap_);
                slot->bytes_ = 0;
                ++evictions;
            }
            slot = next;
        }
    }

private:
    DecodedBitmap* oldest_ = nullptr;
    DecodedBitmap* newest_ = nullptr;
};

namespace {

std::uint64_t BitmapBytes(HBITMAP bitmap) noexcept {
    BITMAP record{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof record, &record) != sizeof record) return 0;
    const std::uint64_t rows = record.bmHeight < 0 ? -std::int64_t{record.bmHeight} : record.bmHeight;
    return static_cast<std::uint64_t>(record.bmWidthBytes) * rows;
}

// Evictions are made under the lock in rounds of a few; the bitmaps are deleted outside it.
constexpr std::size_t EvictionRound = 16;

void EvictOutsideLock(DecodedBudget& budget, std::unique_lock<std::mutex>& held) noexcept {
    for (;;) {
        UniqueBitmap dropped[EvictionRound];
        std::size_t count = 0;
        budget.Evict(dropped, EvictionRound, count);
        held.unlock();
        for (std::size_t i = 0; i < count; ++i) dropped[i].reset();
        if (count < EvictionRound) return;
        held.lock();
    }
}

} // namespace

// Why this default: the budget should hold what is worth keeping decoded (the full-size pictures
// a host shows at once, and the ones just painted, for the next zoom step) without letting a grid
// of hundreds of thumbnails take gigabytes. 192 MB holds a 64-megapixel scan or twenty 3-megapixel
// photos; a quarter of physical memory keeps it to a small share of a small machine.
std::uint64_t DefaultDecodedBudget() noexcept {
    constexpr std::uint64_t most = std::uint64_t{192} << 20;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return most;
    return std::min(most, status.ullTotalPhys / 4);
}

DecodedBudgetCounts DecodedBudgetNow() noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return {budget.decodes, budget.evictions, budget.held, budget.limit};
}

void SetDecodedBudget(std::uint64_t bytes) noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    std::unique_lock<std::mutex> guard(budget.lock);
    budget.limit = bytes;
    EvictOutsideLock(budget, guard);
}

void CountDecode() noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    ++budget.decodes;
}

DecodedBitmap::~DecodedBitmap() { reset(); }

DecodedBitmap::operator bool() const noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    return static_cast<bool>(bitmap_);
}

void DecodedBitmap::Adopt(UniqueBitmap bitmap) noexcept {
    const std::uint64_t bytes = BitmapBytes(bitmap.get());
    DecodedBudget& budget = DecodedBudget::Instance();
    std::unique_lock<std::mutex> guard(budget.lock);
    budget.Unlink(*this);
    UniqueBitmap old = std::exchange(bitmap_, std::move(bitmap));
    bytes_ = bytes;
    budget.Place(*this);
    EvictOutsideLock(budget, guard);
}

void DecodedBitmap::reset() noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    UniqueBitmap old;
    {
        const std::lock_guard<std::mutex> guard(budget.lock);
        budget.Unlink(*this);
        old = std::move(bitmap_);
        bytes_ = 0;
        // A use in progress has said how the picture is shown; otherwise the next paint says.
        if (holders_ == 0) exempt_ = false;
    }
}

void DecodedBitmap::Hold(DecodedShown shown) noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    ++holders_;
    if (shown != DecodedShown::Unchanged) exempt_ = shown == DecodedShown::NoSmaller;
    budget.Place(*this); // the most recently painted
}

void DecodedBitmap::Release(bool drop) noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    std::unique_lock<std::mutex> guard(budget.lock);
    --holders_;
    if (drop) {
        budget.Unlink(*this);
        UniqueBitmap old = std::move(bitmap_);
        bytes_ = 0;
        guard.unlock();
        return;
    }
    EvictOutsideLock(budget, guard);
}

} // namespace wk::qzic
