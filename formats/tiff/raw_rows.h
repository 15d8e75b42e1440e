#pragma once
// The raw sample buffer the decompressors fill: rows of (bits per pixel x width + 7) / 8 bytes,
// zero-filled, so a CCITT white run costs only a position update. Offsets are absolute within
// the image's rows. A windowed buffer holds only the rows from base() to held(): rows that were
// converted are released, so that a large image passes through a strip-sized window.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/zeroed_allocation.h"

namespace wk::qzic::tiff {

class RawRows {
public:
    enum class Mode {
        Whole,    // every row held
        Counting, // every row decoded over the same memory (rowAdvance 0), to count rows
        Growing,  // whole, and growing by at least kGrowRows rows whenever decoding reaches the end
        Windowed, // only the rows between base() and held()
    };
    RawRows(std::uint64_t rowBytes, std::uint64_t rows, Mode mode, std::uint64_t maxBytes);

    static constexpr std::uint64_t kGrowRows = 200;

    std::uint64_t size() const { return size_; } // bytes of all rows, held or not
    std::uint64_t rowBytes() const { return rowBytes_; }
    std::uint64_t rowAdvance() const { return rowAdvance_; }
    std::uint64_t maxBytes() const { return maxBytes_; }
    std::uint64_t base() const { return base_; }
    std::uint64_t held() const { return std::min(base_ + capacity_, size_); }

    // Memory of the byte at an offset between base() and held().
    std::uint8_t* At(std::uint64_t offset) { return bytes_.get() + (offset - base_); }
    const std::uint8_t* At(std::uint64_t offset) const { return bytes_.get() + (offset - base_); }

    // Makes the bytes up to `end` (at most size()) held; new ones read as 0.
    void Hold(std::uint64_t end);
    // Drops the bytes below newBase (a row start at or after base()). Nothing at or after
    // `written` was written, so only the bytes in between move.
    void Release(std::uint64_t newBase, std::uint64_t written);

    // Makes room for the row that rowsDecoded has just counted; false when it cannot lie inside.
    bool ReserveCurrentRow();

    std::uint64_t rowStart = 0; // offset of the row being written
    std::uint64_t writePos = 0; // offset where output continues
    std::uint64_t rowsDecoded = 0;

private:
    void Resize(std::uint64_t capacity);

    std::uint64_t rowBytes_;
    std::uint64_t rowAdvance_;
    std::uint64_t maxBytes_;
    bool growable_;
    std::uint64_t size_ = 0;
    std::uint64_t rowsAllocated_ = 0;
    std::uint64_t base_ = 0;
    std::uint64_t capacity_ = 0; // bytes of memory behind base_
    wk::ZeroedBytes bytes_; // zeroed by the system, so a large buffer costs no clearing pass
};

} // namespace wk::qzic::tiff
