#pragma once
// One EMF record (MS-EMF 2.3): type, size, and reads of its fields that stay inside it. A field
// read past the record's end reads as 0; handlers check counts of variable parts with Has().
#include <cstdint>
#include <cstring>

#include "base/byte_readers.h"

namespace wk::qzic::emfsvg {

struct Record {
    std::uint32_t type = 0;
    ByteSpan bytes; // the whole record, header included
    std::uint64_t offset = 0;

    bool Has(std::uint64_t at, std::uint64_t count) const noexcept { return Fits(bytes.size(), at, count); }
    std::int32_t I32(std::uint64_t at) const noexcept { return LeBytes(bytes).I32(at).value_or(0); }
    std::uint32_t U32(std::uint64_t at) const noexcept { return LeBytes(bytes).U32(at).value_or(0); }
    std::int16_t I16(std::uint64_t at) const noexcept { return LeBytes(bytes).I16(at).value_or(0); }
    std::uint16_t U16(std::uint64_t at) const noexcept { return LeBytes(bytes).U16(at).value_or(0); }
    std::uint8_t U8(std::uint64_t at) const noexcept { return at < bytes.size() ? bytes[at] : 0; }
    float F32(std::uint64_t at) const noexcept {
        const std::uint32_t bits = U32(at);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // The part [at, at + count), empty when it does not fit.
    ByteSpan Span(std::uint64_t at, std::uint64_t count) const noexcept {
        return Has(at, count) ? bytes.subspan(at, count) : ByteSpan();
    }
};

// Walks the records of an EMF block up to EMR_EOF: each must be at least 8 bytes, a multiple of
// 4 and inside the block; the first one that is not ends the walk (`damaged`).
class RecordCursor {
public:
    explicit RecordCursor(ByteSpan block) noexcept : block_(block) {}
    bool Next(Record& record) noexcept {
        if (done_) return false;
        const LeBytes in(block_);
        const auto type = in.U32(at_);
        const auto size = in.U32(at_ + 4);
        if (!type || !size || *size < 8 || *size % 4 != 0 || !Fits(block_.size(), at_, *size)) {
            done_ = true;
            damaged_ = at_ != block_.size();
            return false;
        }
        record = {*type, block_.subspan(at_, *size), at_};
        at_ += *size;
        if (*type == 14) done_ = eof_ = true; // EMR_EOF
        return true;
    }
    bool damaged() const noexcept { return damaged_; }
    // The walk ended at EMR_EOF.
    bool finished() const noexcept { return eof_; }

private:
    ByteSpan block_;
    std::uint64_t at_ = 0;
    bool done_ = false;
    bool damaged_ = false;
    bool eof_ = false;
};

} // namespace wk::qzic::emfsvg
