#include "formats/tiff/raw_rows.h"

#include <limits>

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
    bytes_.resize(static_cast<std::size_t>(bytes)); // new rows are zero-filled
    rowsAllocated_ = rows;
}

bool RawRows::ReserveCurrentRow() {
    if (growable_ && rowsDecoded >= rowsAllocated_) Allocate(rowsAllocated_ + kGrowRows);
    return rowStart <= bytes_.size() && rowBytes_ <= bytes_.size() - rowStart;
}

} // namespace wk::qzic::tiff
