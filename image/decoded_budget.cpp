#include "image/decoded_budget.h"

#include "image/decoded_bitmap.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace wk::qzic {

// Scan resistance. A grid of thumbnails paints every picture in turn; when their decoded bitmaps
// do not all fit, a plain least-recently-used list drops each one just before the next pass
// needs it again, and a zoom step decodes the whole grid once more. So the list is in two
// segments, as in W-TinyLFU (Einziger, Friedman, Manes: "TinyLFU: A Highly Efficient Cache
// Admission Policy", 2017):
// - a new decode enters the probation segment, a window of an eighth of the budget, where the
//   least recently used goes first: a picture shown once and never again passes through it;
// - what leaves the window moves to the main segment while that has room; once it has none, the
//   window's oldest goes to the main segment only by pushing out a main bitmap whose picture was
//   used less often, and is dropped otherwise, so a scan no longer flushes what the budget holds;
// - a use of a bitmap that is still decoded moves it to the newest end of the main segment.
// The use counts live in the slots, so they survive a dropped bitmap (no sketch is needed), and
// are halved every aging period so that old popularity fades.
class DecodedBudget {
public:
    using Segment = DecodedBitmap::Segment;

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

    // One use of the picture's pixels.
    void CountUse(DecodedBitmap& slot) noexcept {
        slot.uses_ = std::min<std::uint32_t>(Uses(slot) + 1, MostUses);
        slot.usesEpoch_ = epoch_;
        if (++usesInEpoch_ == AgingPeriod) {
            usesInEpoch_ = 0;
            ++epoch_;
        }
    }

    void Unlink(DecodedBitmap& slot) noexcept {
        if (slot.segment_ == Segment::None) return;
        List& list = ListOf(slot.segment_);
        (slot.older_ ? slot.older_->newer_ : list.oldest) = slot.newer_;
        (slot.newer_ ? slot.newer_->older_ : list.newest) = slot.older_;
        slot.older_ = slot.newer_ = nullptr;
        list.bytes -= slot.bytes_;
        held -= slot.bytes_;
        slot.segment_ = Segment::None;
    }

    // Puts the slot at the newest end of `segment` when it counts, out of the lists otherwise.
    void Place(DecodedBitmap& slot, Segment segment) noexcept {
        Unlink(slot);
        if (!Counts(slot)) return;
        List& list = ListOf(segment);
        slot.older_ = list.newest;
        slot.newer_ = nullptr;
        (list.newest ? list.newest->newer_ : list.oldest) = &slot;
        list.newest = &slot;
        list.bytes += slot.bytes_;
        held += slot.bytes_;
        slot.segment_ = segment;
    }

    // Moves what leaves the window to the main segment and drops bitmaps that no use holds until
    // the total fits. The bitmaps are handed out, to be deleted after the lock is released.
    void Evict(UniqueBitmap* dropped, std::size_t room, std::size_t& count) noexcept {
        const std::uint64_t window = limit / WindowShare, mainLimit = limit - window;
        const auto drop = [&](DecodedBitmap& slot) {
            Unlink(slot);
            dropped[count++] = std::move(slot.bitmap_);
            slot.bytes_ = 0;
            ++evictions;
        };
        while (count < room) {
            const bool windowOver = probation_.bytes > window;
            DecodedBitmap* candidate = windowOver ? OldestIdle(probation_) : nullptr;
            if (candidate && main_.bytes + candidate->bytes_ <= mainLimit) {
                Place(*candidate, Segment::Main);
                continue;
            }
            if (held <= limit) return;
            DecodedBitmap* victim = OldestIdle(main_);
            if (windowOver) {
                // The window is over its share and the main segment full: the better used stays.
                // A new decode still in use is judged when its use ends.
                if (!candidate) return;
                if (victim && Uses(*candidate) > Uses(*victim)) drop(*victim);
                else drop(*candidate);
            } else if (victim) {
                drop(*victim);
            } else if (DecodedBitmap* young = OldestIdle(probation_)) {
                drop(*young);
            } else {
                return; // everything left is in use
            }
        }
    }

private:
    struct List {
        DecodedBitmap* oldest = nullptr;
        DecodedBitmap* newest = nullptr;
        std::uint64_t bytes = 0;
    };
    static constexpr std::uint64_t WindowShare = 8;  // the window is an eighth of the budget
    static constexpr std::uint32_t AgingPeriod = 4096; // uses between two halvings of every count
    static constexpr std::uint32_t MostUses = 0xFFFF;

    List& ListOf(Segment segment) noexcept { return segment == Segment::Main ? main_ : probation_; }

    std::uint32_t Uses(const DecodedBitmap& slot) const noexcept {
        const std::uint32_t periods = epoch_ - slot.usesEpoch_;
        return periods >= 32 ? 0 : slot.uses_ >> periods;
    }

    static DecodedBitmap* OldestIdle(const List& list) noexcept {
        DecodedBitmap* slot = list.oldest;
        while (slot && slot->holders_ != 0) slot = slot->newer_;
        return slot;
    }

    List probation_;
    List main_;
    std::uint32_t epoch_ = 0;
    std::uint32_t usesInEpoch_ = 0;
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
    budget.Place(*this, Segment::Probation); // a new decode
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

UniqueBitmap DecodedBitmap::Surrender() noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    budget.Unlink(*this);
    bytes_ = 0;
    if (holders_ == 0) exempt_ = false;
    return std::move(bitmap_);
}

void DecodedBitmap::Hold(DecodedShown shown) noexcept {
    DecodedBudget& budget = DecodedBudget::Instance();
    const std::lock_guard<std::mutex> guard(budget.lock);
    ++holders_;
    if (shown != DecodedShown::Unchanged) exempt_ = shown == DecodedShown::NoSmaller;
    budget.CountUse(*this);
    // Used again while still decoded: the most recently painted of the main segment.
    budget.Place(*this, Segment::Main);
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
