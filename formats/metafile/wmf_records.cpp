/*
 * Walks WMF records as views into the caller's bits. The constructor fixes the start and end of
 * the walk, Next checks and steps over one record, and FirstWindowExtent runs a cursor until it
 * meets a window extent.
 */
#include "formats/metafile/wmf_records.h"

#include <algorithm>

#include "formats/metafile/wmf_header.h"

namespace wk::qzic {

WmfRecordCursor::WmfRecordCursor(ByteSpan bits) noexcept : bits_(bits) {
    const LeBytes in(bits);
    const auto headerWords = in.U16(2);
    const auto totalWords = in.U32(6);
    // Leaving both positions at 0 makes the walk empty, so Next gives nothing.
    if (bits.size() < WmfHeaderSize || !headerWords || *headerWords <= 8 || !totalWords) return;
    position_ = std::size_t{*headerWords} * 2;
    end_ = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{*totalWords} * 2, bits.size()));
}

std::optional<WmfRecord> WmfRecordCursor::Next() noexcept {
    const ByteSpan walked = bits_.first(end_);
    const LeBytes in(walked);
    const auto words = in.U32(position_);
    const auto function = in.U16(position_ + 4);
    if (!words || !function || *words < 3 || !in.Has(position_, std::uint64_t{*words} * 2)) {
        // Parking at the end makes later calls give nothing as well.
        position_ = end_;
        return std::nullopt;
    }
    const std::size_t length = static_cast<std::size_t>(*words) * 2;
    WmfRecord record{position_, *function, walked.subspan(position_, length)};
    position_ += length;
    return record;
}

std::optional<WmfPoint> WmfPointParams(const WmfRecord& record) noexcept {
    const auto y = record.Param(0), x = record.Param(1);
    if (!x || !y) return std::nullopt;
    return WmfPoint{*x, *y};
}

std::optional<WmfPoint> FirstWindowExtent(ByteSpan bits) noexcept {
    WmfRecordCursor cursor(bits);
    while (auto record = cursor.Next()) {
        // The first such record decides, even when it is too short to hold both values.
        if (record->function == wmf::SetWindowExt) return WmfPointParams(*record);
    }
    return std::nullopt;
}

} // namespace wk::qzic
