#include "formats/tiff/raw_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {

RawRows::RawRows(std::uint64_t rowBytes, std::uint64_t rows, bool counting, bool growable, std::uint64_t maxBytes)
    : rowBytes_(rowBytes), rowAdvance_(counting ? 0 : rowBytes), maxBytes_(maxBytes), growable_(growable) {
    Allocate(rows);
}

void RawRows::Allocate(std::uint64_t rows) {
    if (rowBytes_ != 0 && rows > std::numeric_limits<std::uint64_t>::max() / rowBytes_) Fail(Result::NoMemory);
    const std::uint64_t bytes = rowBytes_ * rows;
    if (bytes > maxBytes_ || bytes > std::numeric_limits<std::size_t>::max() / 2) Fail(Result::NoMemory);
    // Never a null pointer, also for 0 bytes, so that offsets into it stay valid arithmetic.
    std::unique_ptr<std::uint8_t[], Free> fresh(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes) + 1, 1)));
    if (!fresh) throw std::bad_alloc();
    if (size_ != 0) std::memcpy(fresh.get(), bytes_.get(), static_cast<std::size_t>(size_));
    bytes_ = std::move(fresh);
    size_ = bytes;
    rowsAllocated_ = rows;
}

bool RawRows::ReserveCurrentRow() {
    // Growing by doubling keeps the copying linear in the final size.
    if (growable_ && rowsDecoded >= rowsAllocated_) Allocate(rowsAllocated_ + std::max(kGrowRows, rowsAllocated_));
    return rowStart <= size_ && rowBytes_ <= size_ - rowStart;
}

} // namespace wk::qzic::tiff
