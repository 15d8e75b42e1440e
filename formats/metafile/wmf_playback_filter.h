#pragma once
// What playback does with each WMF record: some records must not reach the target device.
#include <cstdint>
#include <optional>

namespace wk::qzic {

enum class WmfRecordAction {
    Play,
    Skip,                    // ESCAPE(SETABORTPROC): a callback address from another process
    Stop,                    // ends the enumeration
    SelectBackgroundPalette, // SELECTPALETTE, selected without taking the foreground
};

// `firstParameter` is the record's first parameter word, when it has one.
WmfRecordAction ClassifyWmfRecord(std::uint16_t function, std::optional<std::uint16_t> firstParameter) noexcept;

} // namespace wk::qzic
