/*
 * Turns WMF and EMF bytes or ready-made handles into the vector part of a picture record. Setting
 * one kind deletes the other, and the vector key follows the handle that results. Loads create the
 * handle at once, while pending bytes wait for the first use and are cleared once realised.
 * Geometry and analysis belong to the current handle, so they are refreshed along with it;
 * analysing a WMF can itself replace the handle.
 */
#include "image/content_metafile.h"
#include "image/image_fields.h"

#include <algorithm>
#include <memory>

#include "base/exception.h"
#include "image/image_content.h"
#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_conversion.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_single_bitmap.h"
#include "win/metafile/gdi_wmf_analysis.h"
#include "base/error_codes.h"
#include "formats/metafile/metafile_picture_geometry.h"
#include "formats/metafile/wmf_geometry.h"
#include "formats/metafile/wmf_repair.h"
#include "base/mul_div.h"
#include "image/decoded_bitmap.h"
#include "image/format_key.h"

namespace wk::qzic {

namespace {


// Selecting the format of a picture already names it in the vector key before its pending bytes
// are turned into a handle, so only a handle of that kind says the work is done.
bool AlreadyRealised(const VectorPart& vector, std::uint32_t format) noexcept {
    const bool keySays = vector.vectorKey.format == format || vector.sourceKey.format == format;
    return keySays && (format == FormatWmf ? static_cast<bool>(vector.wmf) : static_cast<bool>(vector.emf));
}

// Bounds, units per inch and metafile picture describe the same metafile and are written together,
// so that no mix of old and new values remains.
void SetGeometry(ImageContent& image, const MetafileGeometry& geometry) {
    Fields(image).vector.bounds = geometry.bounds;
    Fields(image).vector.unitsPerInch = geometry.unitsPerInch;
    Fields(image).picture = geometry.picture;
}

// A view, not a copy: it is valid only while the pending block, or the repaired copy it may point
// to, exists.
ByteSpan PendingBytes(const ImageContent& image) {
    return {Fields(image).pending.data, static_cast<std::size_t>(Fields(image).pending.size)};
}

} // namespace

bool SetWmfFromBits(ImageContent& image, ByteSpan bits) {
    if (bits.empty()) return false;
    VectorPart& vector = Fields(image).vector;
    vector.emf.reset();
    vector.wmf = WmfFromBits(bits);
    vector.vectorKey = vector.wmf ? FormatKey::BuiltIn(FormatWmf) : FormatKey{};
    return static_cast<bool>(vector.wmf);
}

bool SetEmfFromBits(ImageContent& image, ByteSpan bits) {
    if (bits.empty()) return false;
    VectorPart& vector = Fields(image).vector;
    vector.wmf.reset();
    vector.emf = EmfFromBits(bits);
    vector.vectorKey = vector.emf ? FormatKey::BuiltIn(FormatEmf) : FormatKey{};
    return static_cast<bool>(vector.emf);
}

bool CreateWmfWithRepair(ImageContent& image, ByteSpan bits) {
    if (SetWmfFromBits(image, bits)) return true;
    const auto repaired = RepairWmfEndRecord(bits);
    return repaired && SetWmfFromBits(image, *repaired);
}

void LoadWmfBytes(ImageContent& image, MutableByteSpan bytes) {
    const auto plan = PlanWmfLoad(bytes);
    if (!plan) return;
    // Bounds and units are stored before the handle is made because AnalyseWmf reads them at the
    // end.
    Fields(image).vector.bounds = plan->bounds;
    Fields(image).vector.unitsPerInch = plan->unitsPerInch;
    if (plan->picture) Fields(image).picture = *plan->picture;
    if (plan->layout == WmfLayout::Plain) Fields(image).vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    if (!CreateWmfWithRepair(image, plan->bits))
        ThrowError(plan->layout == WmfLayout::Placeable ? codes::PlaceableWmfUnusable : codes::PlainWmfUnusable);
    // Runs last because it needs the handle as well as the geometry, and it may replace both.
    if (Fields(image).vector.wmf && !(Fields(image).flags & image_state::WmfAnalysed)) AnalyseWmf(image);
}

bool EmfSizeAnalysis(ImageContent& image, ByteSpan header) {
    // Cleared first, so that a rejected header does not leave the flag of an earlier picture
    // behind.
    Fields(image).flags &= ~image_state::HasEmfPlus;
    const auto size = AnalyseEmfSize(header);
    if (!size) return false;
    if (size->hasEmfPlus) Fields(image).flags |= image_state::HasEmfPlus;
    SetGeometry(image, size->geometry);
    return true;
}

bool EmfSizeFromHandle(ImageContent& image, HENHMETAFILE emf) {
    // Asks for the size, then fetches. A null handle gives size 0, skips the fetch and ends in
    // false below.
    const UINT size = emf ? ::GetEnhMetaFileBits(emf, 0, nullptr) : 0;
    std::vector<std::uint8_t> bits(size);
    if (size != 0 && ::GetEnhMetaFileBits(emf, size, bits.data()) == size) return EmfSizeAnalysis(image, bits);
    ENHMETAHEADER header{};
    if (!emf || ::GetEnhMetaFileHeader(emf, sizeof header, &header) == 0) return false;
    return EmfSizeAnalysis(image, ByteSpan(reinterpret_cast<const std::uint8_t*>(&header), sizeof header));
}

bool LoadEmfBytes(ImageContent& image, ByteSpan bytes) {
    // The header is checked first, so no handle is made from bytes whose size analysis fails.
    // Source bytes are stored only when both steps succeeded.
    if (EmfSizeAnalysis(image, bytes) && SetEmfFromBits(image, bytes)) {
        StoreSourceBytes(image, bytes.data(), bytes.size(), FormatEmf);
        return true;
    }
    DropVectorPicture(image);
    return false;
}

bool RealisePendingEmf(ImageContent& image) {
    if (AlreadyRealised(Fields(image).vector, FormatEmf)) return true;
    const ByteSpan pending = PendingBytes(image);
    if (!EmfSizeAnalysis(image, pending) || !SetEmfFromBits(image, pending)) {
        DropVectorPicture(image);
        return false;
    }
    // The order matters: storing reads through `pending`, so it must come before the repaired copy
    // is released and the view is cleared.
    StoreSourceBytes(image, pending.data(), pending.size(), FormatEmf);
    ReleaseRepairedCopy(image);
    Fields(image).pending = {};
    return true;
}

bool RealisePendingWmf(ImageContent& image, const PictureWindow& window) {
    if (AlreadyRealised(Fields(image).vector, FormatWmf)) return true;
    if (!Fields(image).pending.data || Fields(image).pending.size == 0) return false;
    if (!SetWmfFromBits(image, PendingBytes(image))) {
        if (auto repaired = RepairWmfEndRecord(PendingBytes(image))) {
            // `pending` does not own its data, and the local repaired block ends with this scope.
            // The picture therefore takes its own copy before `pending` is pointed at it.
            Fields(image).repairedCopy.reset(new std::uint8_t[repaired->size()]);
            std::copy(repaired->begin(), repaired->end(), Fields(image).repairedCopy.get());
            Fields(image).pending = {Fields(image).repairedCopy.get(), repaired->size()};
            Fields(image).flags |= image_state::HoldsRepairedCopy;
            SetWmfFromBits(image, PendingBytes(image));
        }
    }
    // On failure the pending bytes stay in place, in repaired form if a repair was made, and a
    // later call tries again.
    if (!Fields(image).vector.wmf) return false;
    // For a picture from the clipboard the geometry is derived from its metafile picture and the
    // window's units per inch, replacing the stored bounds.
    if (Fields(image).flags & (image_state::FromMetafilePict | image_state::PastedEmf)) {
        const MetafileGeometry g = GeometryOfMetafilePicture(Fields(image).picture, window.unitsPerInch());
        SetGeometry(image, g);
    }
    // The view is cleared together with the copy, since it may point into the memory released
    // here.
    ReleaseRepairedCopy(image);
    Fields(image).pending = {};
    return true;
}

void AnalyseWmf(ImageContent& image) {
    // Flag and block are reset before the analysis, which may throw; the picture then counts as
    // not analysed and does not carry old results.
    Fields(image).flags &= ~image_state::WmfAnalysed;
    Fields(image).analysis = {};
    WmfAnalysisOutcome outcome = wk::qzic::AnalyseWmf(Fields(image).vector.wmf.get(), Fields(image).vector.bounds,
                                                       Fields(image).vector.unitsPerInch);
    // The reset comes before the new handle is moved in, as it would otherwise discard it. Key,
    // bounds and units are written again after it for the same reason.
    if (outcome.replacement) {
        ResetVectorPart(image);
        Fields(image).vector.wmf = std::move(outcome.replacement);
        Fields(image).vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    }
    Fields(image).analysis = outcome.block;
    Fields(image).vector.bounds = outcome.bounds;
    Fields(image).vector.unitsPerInch = outcome.unitsPerInch;
    if (outcome.analysed) Fields(image).flags |= image_state::WmfAnalysed;
}

bool DrawSingleBitmap(const ImageContent& image, HDC dc, const RECT& destination) noexcept {
    return wk::qzic::DrawSingleBitmap(Fields(image).vector.wmf.get(), Fields(image).analysis, dc, destination);
}

UniqueEnhMetafile WmfToEmf(const ImageContent& image, HMETAFILE wmf, HWND window) noexcept {
    return wk::qzic::WmfToEmf(wmf, Fields(image).analysis, Fields(image).picture, window);
}

RecordedMetafile RecordRasterAsMetafile(ImageContent& image, std::uint32_t kind) {
    const RasterPart& raster = image.raster();
    // Keeps the decoded bitmap alive until the function returns, so the handle stays valid while
    // it is being recorded.
    const DecodedBitmapUse decoded(image, DecodedKeep::ThisUse);
    const HBITMAP bitmap = decoded.get();
    const SIZE size{raster.width, raster.height};
    RecordedMetafile recorded;
    if (kind == MetafileKindWmf) recorded.wmf = RecordBitmapAsWmf(bitmap, size);
    else recorded.emf = RecordBitmapAsEmf(bitmap, size);
    const auto resolution = static_cast<std::int32_t>(raster.resolution);
    // The extents are in hundredths of a millimetre, 2540 to the inch. A width of 960 pixels at a
    // resolution of 96 gives 2540 × 960 / 96 = 25400, which is 10 inches.
    recorded.picture = {MappingAnisotropic, raster::MulDiv(2540, raster.width, resolution),
                        raster::MulDiv(2540, raster.height, resolution)};
    return recorded;
}

namespace {

// Takes ownership of a finished handle and leaves the same state as the setters from bits: the
// other kind deleted, and an empty key when the handle is null.
void ReplaceVectorHandle(ImageContent& image, UniqueMetafile wmf) {
    VectorPart& vector = Fields(image).vector;
    vector.emf.reset();
    vector.wmf = std::move(wmf);
    vector.vectorKey = vector.wmf ? FormatKey::BuiltIn(FormatWmf) : FormatKey{};
}

void ReplaceVectorHandle(ImageContent& image, UniqueEnhMetafile emf) {
    VectorPart& vector = Fields(image).vector;
    vector.wmf.reset();
    vector.emf = std::move(emf);
    vector.vectorKey = vector.emf ? FormatKey::BuiltIn(FormatEmf) : FormatKey{};
}

void SetFlag(ImageContent& image, std::uint32_t flag, bool on) {
    if (on) Fields(image).flags |= flag;
    else Fields(image).flags &= ~flag;
}

} // namespace

// Sets neither paste flag. FromMetafilePict and PastedEmf keep their values, and RealisePendingWmf
// derives the geometry again when either is set.
void AdoptRecordedWmf(ImageContent& image, UniqueMetafile wmf, const MetafileGeometry& geometry) {
    ReplaceVectorHandle(image, std::move(wmf));
    SetGeometry(image, geometry);
}

bool AdoptMetafilePict(ImageContent& image, UniqueMetafile wmf, const MetafileGeometry& geometry) {
    ReplaceVectorHandle(image, std::move(wmf));
    SetGeometry(image, geometry);
    const bool made = static_cast<bool>(image.vector().wmf);
    // Cleared when no handle was made, so a failed paste does not leave the mark of an earlier
    // one.
    SetFlag(image, image_state::FromMetafilePict, made);
    return made;
}

// Geometry is not touched here, so EmfSizeFromHandle has to be called for the same metafile
// separately.
bool AdoptPastedEmf(ImageContent& image, UniqueEnhMetafile emf) {
    ReplaceVectorHandle(image, std::move(emf));
    const bool made = static_cast<bool>(image.vector().emf);
    SetFlag(image, image_state::PastedEmf, made);
    return made;
}

} // namespace wk::qzic
