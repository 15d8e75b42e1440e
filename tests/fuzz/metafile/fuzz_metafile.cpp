// Every byte-level walker of the metafile engine over arbitrary input: recognition, the load
// plan (which writes into its block), the size analyses, the analysis, the single-bitmap
// locator and the end-record repair, on the input and on its repaired copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/metafile/emf_header.h"
#include "formats/metafile/wmf_analysis.h"
#include "formats/metafile/wmf_geometry.h"
#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_playback_filter.h"
#include "formats/metafile/wmf_records.h"
#include "formats/metafile/wmf_repair.h"
#include "formats/metafile/wmf_single_bitmap.h"

namespace {

using namespace wk::qzic;

void WalkWmf(ByteSpan bits) {
    WmfRecordCursor cursor(bits);
    while (const auto record = cursor.Next()) {
        const auto first = record->Param(0);
        (void)ClassifyWmfRecord(record->function, first ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*first))
                                                        : std::nullopt);
        (void)LocateSingleBitmap(bits, record->offset);
    }
    (void)WmfSizeFromWindowExtent(bits);
    if (const auto result = AnalyseWmfBits(bits)) {
        (void)LocateSingleBitmap(bits, result->block.bitmapRecordOffset);
        MetafileRect bounds{0, 0, result->block.extentX, result->block.extentY};
        std::int32_t upi = result->block.extentX;
        SnapSingleBitmapResolution(result->block, bounds, upi);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    (void)IsWmf(input);
    (void)IsEmf(input);
    (void)AnalyseEmfSize(input);

    std::vector<std::uint8_t> block(data, data + size);
    if (const auto plan = PlanWmfLoad(block)) {
        WalkWmf(plan->bits);
        if (const auto repaired = RepairWmfEndRecord(plan->bits)) WalkWmf(*repaired);
    }
    WalkWmf(input);
    return 0;
}
