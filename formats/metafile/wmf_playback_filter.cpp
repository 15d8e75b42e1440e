/*
 * Maps a record's function and first parameter word to a playback action, without keeping any
 * state.
 */
#include "formats/metafile/wmf_playback_filter.h"

#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

namespace {
constexpr std::uint16_t SetAbortProc = 9;
} // namespace

WmfRecordAction ClassifyWmfRecord(std::uint16_t function, std::optional<std::uint16_t> firstParameter) noexcept {
    // A missing parameter compares unequal to 9, so an escape without one is played.
    const bool nine = firstParameter == SetAbortProc;
    if ((function == 0x0026 || function == 0x0426) && nine) return WmfRecordAction::Stop;
    if (function == wmf::Escape && nine) return WmfRecordAction::Skip;
    if (function == wmf::SelectPalette) return WmfRecordAction::SelectBackgroundPalette;
    return WmfRecordAction::Play;
}

} // namespace wk::qzic
