#include "formats/tiff/raw_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {

RawRows::RawRows(std::uint64_t rowBytes, std::uint64_t rows, Mode mode, std::uint64_t maxBytes)
    : rowBytes_(rowBytes), rowAdvance_(mode == Mode::Counting ? 0 : rowBytes), maxBytes_(maxBytes),
      growable_(mode == Mode::Growing) {
    if (rowBytes_ != 0 && rows > std::numeric_limits<std::uint64_t>::max() / rowBytes_) Fail(Result::NoMemory);
    size_ = rowBytes_ * rows;
    rowsAllocated_ = rows;
    // A window needs no more memory than the whole buffer, and is refused where that would be.
    if (mode == Mode::Windowed && size_ > maxBytes_) Fail(Result::NoMemory);
    if (mode != Mode::Windowed) Resize(size_);
}

void RawRows::Resize(std::uint64_t capacity) {
    if (capacity > maxBytes_ || capacity > std::numeric_limits<std::size_t>::max() / 2) Fail(Result::NoMemory);
    // Never a null pointer, also for 0 bytes, so that offsets into it stay valid arithmetic.
    wk::ZeroedBytes fresh = wk::AllocateZeroed(static_cast<std::size_t>(capacity) + 1);
    if (!fresh) throw std::bad_alloc();
    if (capacity_ != 0) std::memcpy(fresh.get(), bytes_.get(), static_cast<std::size_t>(std::min(capacity_, capacity)));
    bytes_ = std::move(fresh);
    capacity_ = capacity;
}

void RawRows::Hold(std::uint64_t end) {
    end = std::min(end, size_);
    if (end <= held()) return;
    // Doubling keeps the copying linear in what is finally held.
    Resize(std::min(size_ - base_, std::max(end - base_, 2 * capacity_)));
}

void RawRows::Release(std::uint64_t newBase, std::uint64_t written) {
    if (newBase <= base_) return;
    const std::uint64_t shift = newBase - base_;
    const std::uint64_t dirty = std::min(written > base_ ? written - base_ : 0, capacity_);
    std::uint8_t* p = bytes_.get();
    if (shift >= dirty) {
        std::memset(p, 0, static_cast<std::size_t>(dirty));
    } else {
        std::memmove(p, p + shift, static_cast<std::size_t>(dirty - shift));
        std::memset(p + (dirty - shift), 0, static_cast<std::size_t>(shift));
    }
    base_ = newBase;
}

bool RawRows::ReserveCurrentRow() {
    if (growable_ && rowsDecoded >= rowsAllocated_) {
        // Doubling keeps the copying linear in the final size.
        const std::uint64_t rows = rowsAllocated_ + std::max(kGrowRows, rowsAllocated_);
        if (rowBytes_ != 0 && rows > std::numeric_limits<std::uint64_t>::max() / rowBytes_) Fail(Result::NoMemory);
        Resize(rowBytes_ * rows);
        size_ = rowBytes_ * rows;
        rowsAllocated_ = rows;
    }
    return rowStart >= base_ && rowStart <= held() && rowBytes_ <= held() - rowStart;
}

} // namespace wk::qzic::tiff
