/*
 * Plays metafiles into a DC after mapping their bounds onto a target extent. WMF records pass one
 * by one through a callback that plays, skips or stops; an EMF goes to GDI+ if asked for, and
 * otherwise or on its failure to GDI. Both draws save the DC state before changing the mapping.
 */
#include "win/metafile/gdi_playback.h"

#include <optional>

#include "win/resources/dc_scopes.h"
#include "win/metafile/gdi_emf_plus.h"
#include "formats/metafile/wmf_playback_filter.h"

namespace wk::qzic {

namespace {

int CALLBACK FilterRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
    // rdSize counts 16-bit words and the size and function fields take three of them, so a first
    // parameter exists only from four words on.
    const std::optional<std::uint16_t> first =
        record->rdSize >= 4 ? std::optional<std::uint16_t>(record->rdParm[0]) : std::nullopt;
    switch (ClassifyWmfRecord(record->rdFunction, first)) {
    case WmfRecordAction::Stop:
        // Zero ends the enumeration; a skipped record must return nonzero so that the following
        // ones are still played.
        return 0;
    case WmfRecordAction::Skip:
        return 1;
    case WmfRecordAction::SelectBackgroundPalette:
        // The parameter is an index into the handle table and comes from the file, so it is
        // checked against the table's count before use.
        if (first && *first < objects) ::SelectPalette(dc, static_cast<HPALETTE>(table->objectHandle[*first]), TRUE);
        return 1;
    case WmfRecordAction::Play:
        break;
    }
    ::PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    return 1;
}

// The mapping mode comes first, because GDI ignores extents set in its fixed modes. Bounds 0 to
// 1000 on an extent of 200 put x = 500 at 100 pixels from the viewport origin.
void MapBoundsOntoExtent(HDC dc, const MetafileRect& bounds, SIZE extent) noexcept {
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc, bounds.left, bounds.top, nullptr);
    ::SetWindowExtEx(dc, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr);
    ::SetViewportExtEx(dc, extent.cx, extent.cy, nullptr);
}

} // namespace

void PlayWmfFiltered(HDC dc, HMETAFILE wmf) { ::EnumMetaFile(dc, wmf, FilterRecord, 0); }

void DrawWmf(HMETAFILE wmf, HDC dc, const MetafileRect& bounds, SIZE extent) {
    const SavedDCState saved(dc);
    MapBoundsOntoExtent(dc, bounds, extent);
    PlayWmfFiltered(dc, wmf);
}

void DrawEmf(HENHMETAFILE emf, HDC dc, const MetafileRect& bounds, SIZE extent, bool useGdiPlus) noexcept {
    const SavedDCState saved(dc);
    try {
        MapBoundsOntoExtent(dc, bounds, extent);
        if (useGdiPlus && DrawEmfWithGdiPlus(emf, dc, bounds)) return;
        const RECT target{bounds.left, bounds.top, bounds.right, bounds.bottom};
        ::PlayEnhMetaFile(dc, emf, &target);
    } catch (...) {
        // A failed draw leaves the target as it is; the caller's paint goes on.
    }
}

} // namespace wk::qzic
