#pragma once
// The raw sample buffer the decompressors fill: rows of (bits per pixel x width + 7) / 8 bytes,
// zero-filled, so a CCITT white run costs only a position update.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace wk::qzic::tiff {

class RawRows {
public:
    // rowAdvance 0 decodes every row over the same memory (counting rows only).
    // growable buffers gain at least kGrowRows rows whenever decoding reaches the end.
    RawRows(std::uint64_t rowBytes, std::uint64_t rows, bool counting, bool growable, std::uint64_t maxBytes);

    static constexpr std::uint64_t kGrowRows = 200;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint64_t size() const { return size_; }
    std::uint64_t rowBytes() const { return rowBytes_; }
    std::uint64_t rowAdvance() const { return rowAdvance_; }
    std::uint64_t rowsAllocated() const { return rowsAllocated_; }
    bool growable() const { return growable_; }
    std::uint64_t maxBytes() const { return maxBytes_; }
    const std::uint8_t* Row(std::uint64_t index) const { return bytes_.get() + index * rowBytes_; }

    // Makes room for the row that rowsDecoded has just counted; false when it cannot lie inside.
    bool ReserveCurrentRow();

    std::uint64_t rowStart = 0; // offset of the row being written
    std::uint64_t writePos = 0; // offset where output continues
    std::uint64_t rowsDecoded = 0;

private:
    void Allocate(std::uint64_t rows);

    std::uint64_t rowBytes_;
    std::uint64_t rowAdvance_;
    std::uint64_t rowsAllocated_ = 0;
    std::uint64_t maxBytes_;
    bool growable_;
    // calloc: fresh pages come zeroed from the system, so a large buffer costs no clearing pass.
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::uint64_t size_ = 0;
};

} // namespace wk::qzic::tiff
