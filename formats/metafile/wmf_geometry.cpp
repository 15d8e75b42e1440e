/*
 * Builds a load plan from WMF bytes: bounds, units per inch, an optional picture size and the span
 * of the metafile bits. The placeable key decides the branch, so a block with the key but a wrong
 * checksum gives nothing and is not tried as a plain WMF. A plain WMF takes its bounds from the
 * first window extent; a placeable one does so when its box is empty, and may then change the
 * block.
 */
#include "formats/metafile/wmf_geometry.h"

#include <algorithm>

#include "base/mul_div.h"
#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

namespace {

constexpr std::int32_t PlainWmfUnitsPerInch = 300;
constexpr std::int32_t DefaultPlaceableUnitsPerInch = 1440;

// Extents of the box in 0.01 mm; units of 2540 per inch already are.
MetafilePicture PictureOfBox(const MetafileRect& box, std::int32_t unitsPerInch) noexcept {
    const std::int32_t w = static_cast<std::int32_t>(std::int64_t{box.right} - box.left);
    const std::int32_t h = static_cast<std::int32_t>(std::int64_t{box.bottom} - box.top);
    if (unitsPerInch == 2540) return {MappingAnisotropic, w, h};
    // A box 1440 wide at 1440 units per inch gives 1440 x 2540 / 1440 = 2540, one inch in 0.01 mm.
    return {MappingAnisotropic, raster::MulDiv(w, 2540, unitsPerInch), raster::MulDiv(h, 2540, unitsPerInch)};
}

std::optional<WmfLoadPlan> PlanPlaceable(MutableByteSpan block) noexcept {
    if (!AcceptPlaceableWmf(block)) return std::nullopt;
    const ByteSpan bits = ByteSpan(block).subspan(PlaceableHeaderSize);
    PlaceableHeader header = ReadPlaceableHeader(block);
    if (header.box.right == header.box.left || header.box.bottom == header.box.top) {
        const WmfPixelSize size = WmfSizeFromWindowExtent(bits);
        // The header stores the box as signed 16-bit words, whose largest value is 32767.
        header.box = {0, 0, std::min(size.width, 32767), std::min(size.height, 32767)};
        // The box is rewritten together with its checksum so that the block stays a valid
        // placeable WMF for every later reader.
        WritePlaceableBox(block, header.box);
    }
    const std::int32_t unitsPerInch = header.unitsPerInch == 0 ? DefaultPlaceableUnitsPerInch : header.unitsPerInch;
    return WmfLoadPlan{WmfLayout::Placeable, header.box, unitsPerInch, PictureOfBox(header.box, unitsPerInch), bits};
}

} // namespace

WmfPixelSize WmfSizeFromWindowExtent(ByteSpan bits) noexcept {
    if (const auto extent = FirstWindowExtent(bits)) {
        const WmfPixelSize size{raster::MulDiv(extent->x, 300, 2540), raster::MulDiv(extent->y, 300, 2540), true};
        // An extent of 2540 gives 300 pixels. One of 1 x 1 comes to 0 both ways and leaves the
        // default.
        if (size.width != 0 || size.height != 0) return size;
    }
    return {};
}

std::optional<WmfLoadPlan> PlanWmfLoad(MutableByteSpan block) noexcept {
    if (HasPlaceableKey(block)) return PlanPlaceable(block);
    if (!IsPlainWmf(block)) return std::nullopt;
    const WmfPixelSize size = WmfSizeFromWindowExtent(block);
    return WmfLoadPlan{WmfLayout::Plain, {0, 0, size.width, size.height}, PlainWmfUnitsPerInch, std::nullopt, block};
}

} // namespace wk::qzic
