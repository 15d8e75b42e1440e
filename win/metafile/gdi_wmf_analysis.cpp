/*
 * Analyses a WMF's bits and, if they set no usable frame, records the picture again behind one and
 * analyses that recording instead. The recursion goes one level deep, and the recording travels
 * back in the outcome as the replacement.
 */
#include "win/metafile/gdi_wmf_analysis.h"

#include "base/error_codes.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_playback.h"
#include "formats/metafile/wmf_analysis.h"

namespace wk::qzic {

namespace {

// The origin and extent are set before playback so that they become the first records, ahead of
// any drawing.
UniqueMetafile RecordWithFrame(HMETAFILE wmf, const MetafileRect& bounds) {
    WmfRecording recording(CreateMetaFileOrThrow(nullptr, codes::GraphicsObject));
    ::SetWindowOrgEx(recording.get(), bounds.left, bounds.top, nullptr);
    ::SetWindowExtEx(recording.get(), bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr);
    PlayWmfFiltered(recording.get(), wmf);
    return UniqueMetafile(recording.Finish());
}

// `mayRecordAgain` bounds the work to one re-recording: the recorded picture starts with its
// frame, and should GDI ever record it otherwise, its analysis stops there instead of looping.
WmfAnalysisOutcome Analyse(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch, bool mayRecordAgain) {
    WmfAnalysisOutcome outcome;
    outcome.bounds = bounds;
    outcome.unitsPerInch = unitsPerInch;
    const auto result = AnalyseWmfBits(WmfBitsOf(wmf));
    // The given bounds and resolution go back unchanged, with the outcome left unanalysed.
    if (!result) return outcome;

    outcome.block = result->block;
    if (result->framed) {
        outcome.analysed = true;
        // Works on the outcome's own copies, so the bounds and resolution returned may differ from
        // those passed in.
        SnapSingleBitmapResolution(outcome.block, outcome.bounds, outcome.unitsPerInch);
        return outcome;
    }

    // The given bounds stand in for the frame, so the block is filled even if no recording follows
    // or it fails.
    outcome.block.originX = bounds.left;
    outcome.block.originY = bounds.top;
    outcome.block.extentX = bounds.right - bounds.left;
    outcome.block.extentY = bounds.bottom - bounds.top;
    if (!mayRecordAgain) return outcome;
    UniqueMetafile recorded = RecordWithFrame(wmf, bounds);
    if (!recorded) return outcome;
    WmfAnalysisOutcome again = Analyse(recorded.get(), bounds, unitsPerInch, false);
    // Moved only after the analysis has used the handle. It is set even when the second pass ends
    // unanalysed.
    again.replacement = std::move(recorded);
    return again;
}

} // namespace

WmfAnalysisOutcome AnalyseWmf(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch) {
    return Analyse(wmf, bounds, unitsPerInch, true);
}

} // namespace wk::qzic
