/*
 * Turns WMF and EMF bytes, or a decoded bitmap, into metafile handles held in the image's vector
 * part, and keeps bounds, units per inch and picture size in step with them. Bytes either arrive
 * directly through the Load functions or wait in the image's pending span until a Realise function
 * consumes them. WMF data that GDI refuses gets a second try with a repaired end record. The
 * vector part holds one kind at a time: setting a WMF releases the EMF and the reverse, and the
 * vector key follows the handle.
 */
#include "image/content_metafile.h"

#include <algorithm>
#include <memory>

#include "base/exception.h"
#include "image/image_content.h"
#include "formats/metafile/emf_header.h"
#include "win/metafile/gdi_conversion.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_single_bitmap.h"
#include "win/metafile/gdi_wmf_analysis.h"
#include "formats/metafile/metafile_codes.h"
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

// The vector part reset, and vector key, bounds and units per inch zeroed.
void DropVectorPicture(ImageContent& image) {
    ResetVectorPart(image.vector);
    image.vector.bounds = {};
    image.vector.unitsPerInch = 0;
}

void SetGeometry(ImageContent& image, const MetafileGeometry& geometry) {
    image.vector.bounds = geometry.bounds;
    image.vector.unitsPerInch = geometry.unitsPerInch;
    image.picture = geometry.picture;
}

// The pending span may point into this copy, so callers must be done with those bytes first and
// clear the span afterwards.
void ReleaseRepairedCopy(ImageContent& image) {
    if (!(image.flags & image_state::HoldsRepairedCopy)) return;
    image.repairedCopy.reset();
    image.flags &= ~image_state::HoldsRepairedCopy;
}

ByteSpan PendingBytes(const ImageContent& image) {
    return {image.pending.data, static_cast<std::size_t>(image.pending.size)};
}

} // namespace

// Empty input leaves the image untouched. Any other input replaces what was there, so after a
// failure both handles and the vector key are empty.
bool SetWmfFromBits(ImageContent& image, ByteSpan bits) {
    if (bits.empty()) return false;
    VectorPart& vector = image.vector;
    vector.emf.reset();
    vector.wmf = WmfFromBits(bits);
    vector.vectorKey = vector.wmf ? FormatKey::BuiltIn(FormatWmf) : FormatKey{};
    return static_cast<bool>(vector.wmf);
}

bool SetEmfFromBits(ImageContent& image, ByteSpan bits) {
    if (bits.empty()) return false;
    VectorPart& vector = image.vector;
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
    // Bytes that yield no plan are ignored without an error and the image stays as it was. Once
    // there is a plan, failing to create the handle throws, with a code that depends on the
    // layout.
    if (!plan) return;
    image.vector.bounds = plan->bounds;
    image.vector.unitsPerInch = plan->unitsPerInch;
    if (plan->picture) image.picture = *plan->picture;
    if (plan->layout == WmfLayout::Plain) image.vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    if (!CreateWmfWithRepair(image, plan->bits))
        ThrowError(plan->layout == WmfLayout::Placeable ? codes::PlaceableWmfUnusable : codes::PlainWmfUnusable);
    // Analysis follows creation because it reads the handle together with the bounds and units set
    // above, and may replace all three.
    if (image.vector.wmf && !(image.flags & image_state::WmfAnalysed)) AnalyseWmf(image);
}

bool EmfSizeAnalysis(ImageContent& image, ByteSpan header) {
    // Cleared before the analysis so that a failure cannot leave the flag of an earlier picture;
    // the geometry is changed only on success.
    image.flags &= ~image_state::HasEmfPlus;
    const auto size = AnalyseEmfSize(header);
    if (!size) return false;
    if (size->hasEmfPlus) image.flags |= image_state::HasEmfPlus;
    SetGeometry(image, size->geometry);
    return true;
}

bool EmfSizeFromHandle(ImageContent& image, HENHMETAFILE emf) {
    const UINT size = emf ? ::GetEnhMetaFileBits(emf, 0, nullptr) : 0;
    std::vector<std::uint8_t> bits(size);
    // The complete bits are preferred. If they cannot be fetched, the fixed header alone is
    // analysed, which still gives a size but shows none of the records behind it. A null handle
    // fails on both paths.
    if (size != 0 && ::GetEnhMetaFileBits(emf, size, bits.data()) == size) return EmfSizeAnalysis(image, bits);
    ENHMETAHEADER header{};
    if (!emf || ::GetEnhMetaFileHeader(emf, sizeof header, &header) == 0) return false;
    return EmfSizeAnalysis(image, ByteSpan(reinterpret_cast<const std::uint8_t*>(&header), sizeof header));
}

bool LoadEmfBytes(ImageContent& image, ByteSpan bytes) {
    // The source bytes are stored only after both steps succeed. The size analysis may already
    // have set the geometry when handle creation fails, which is why the failure path resets it
    // along with the vector part.
    if (EmfSizeAnalysis(image, bytes) && SetEmfFromBits(image, bytes)) {
        StoreSourceBytes(image, bytes.data(), bytes.size(), FormatEmf);
        return true;
    }
    DropVectorPicture(image);
    return false;
}

bool RealisePendingEmf(ImageContent& image) {
    if (AlreadyRealised(image.vector, FormatEmf)) return true;
    const ByteSpan pending = PendingBytes(image);
    // With nothing pending the span is empty and this path fails too. The pending span itself is
    // left in place on failure.
    if (!EmfSizeAnalysis(image, pending) || !SetEmfFromBits(image, pending)) {
        DropVectorPicture(image);
        return false;
    }
    // The order matters: pending may view the repaired copy, so its bytes are stored first, then
    // the copy is released, and finally the span that could point into it is cleared.
    StoreSourceBytes(image, pending.data(), pending.size(), FormatEmf);
    ReleaseRepairedCopy(image);
    image.pending = {};
    return true;
}

bool RealisePendingWmf(ImageContent& image, const PictureWindow& window) {
    if (AlreadyRealised(image.vector, FormatWmf)) return true;
    if (!image.pending.data || image.pending.size == 0) return false;
    if (!SetWmfFromBits(image, PendingBytes(image))) {
        if (auto repaired = RepairWmfEndRecord(PendingBytes(image))) {
            // The repaired bytes move into a buffer owned by the image because pending is a plain
            // view and outlives the local result. If the second try fails as well, pending keeps
            // pointing at this buffer and the flag records that it is held.
            image.repairedCopy.reset(new std::uint8_t[repaired->size()]);
            std::copy(repaired->begin(), repaired->end(), image.repairedCopy.get());
            image.pending = {image.repairedCopy.get(), repaired->size()};
            image.flags |= image_state::HoldsRepairedCopy;
            SetWmfFromBits(image, PendingBytes(image));
        }
    }
    if (!image.vector.wmf) return false;
    // Only for these two pending kinds is the geometry derived from the picture size and the
    // window's units per inch; otherwise the existing bounds and units stand.
    if (image.flags & (image_state::PendingPictWmf | image_state::PendingEmf)) {
        const MetafileGeometry g = GeometryOfMetafilePicture(image.picture, window.unitsPerInch());
        SetGeometry(image, g);
    }
    ReleaseRepairedCopy(image);
    image.pending = {};
    return true;
}

void AnalyseWmf(ImageContent& image) {
    // Flag and block are reset first, so a run that ends without a full analysis does not leave
    // results describing an earlier metafile.
    image.flags &= ~image_state::WmfAnalysed;
    image.analysis = {};
    WmfAnalysisOutcome outcome = wk::qzic::AnalyseWmf(image.vector.wmf.get(), image.vector.bounds,
                                                       image.vector.unitsPerInch);
    // The analysis may hand back a different metafile. The reset has to come before the move, or
    // it would discard the new handle, and the key it clears is then set again.
    if (outcome.replacement) {
        ResetVectorPart(image.vector);
        image.vector.wmf = std::move(outcome.replacement);
        image.vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    }
    image.analysis = outcome.block;
    image.vector.bounds = outcome.bounds;
    image.vector.unitsPerInch = outcome.unitsPerInch;
    if (outcome.analysed) image.flags |= image_state::WmfAnalysed;
}

bool DrawSingleBitmap(const ImageContent& image, HDC dc, const RECT& destination) noexcept {
    return wk::qzic::DrawSingleBitmap(image.vector.wmf.get(), image.analysis, dc, destination);
}

// The analysis block and picture size come from the image, so wmf has to be the metafile they
// describe.
UniqueEnhMetafile WmfToEmf(const ImageContent& image, HMETAFILE wmf, HWND window) noexcept {
    return wk::qzic::WmfToEmf(wmf, image.analysis, image.picture, window);
}

void RasterToMetafile(ImageContent& image, std::uint32_t kind) {
    RasterPart& raster = image.raster;
    try {
        // Decoding happens inside the try block, so a failure there also drops the vector picture
        // before the exception goes on to the caller. The bitmap is held until the recording is
        // finished.
        const DecodedBitmapUse decoded(image, DecodedKeep::ThisUse);
        const HBITMAP bitmap = decoded.get();
        const SIZE size{raster.width, raster.height};
        if (kind == MetafileKindWmf) {
            // Flags of the kind being recorded are cleared, since pending bytes or EMF+ content of
            // an earlier picture no longer describe the new handle.
            image.flags &= ~(image_state::PendingPictWmf | image_state::PendingPlaceableWmf | image_state::BlankPicture);
            image.vector.emf.reset();
            image.vector.wmf = RecordBitmapAsWmf(bitmap, size);
            image.vector.vectorKey = image.vector.wmf ? FormatKey::BuiltIn(FormatWmf) : FormatKey{};
        } else {
            image.flags &= ~(image_state::HasEmfPlus | image_state::PendingEmf);
            image.vector.wmf.reset();
            image.vector.emf = RecordBitmapAsEmf(bitmap, size);
            image.vector.vectorKey = image.vector.emf ? FormatKey::BuiltIn(FormatEmf) : FormatKey{};
        }
        const auto resolution = static_cast<std::int32_t>(raster.resolution);
        // One metafile unit equals one pixel, so the raster resolution serves directly as units
        // per inch.
        image.vector.bounds = {0, 0, raster.width, raster.height};
        image.vector.unitsPerInch = resolution;
        // The picture size is in hundredths of a millimetre, 2540 to the inch: 960 pixels at 96
        // per inch give 2540 * 960 / 96 = 25400, or 254 mm. In raster::MulDiv the name before the
        // colons is the namespace, as that lookup ignores the local variable raster.
        image.picture = {MappingAnisotropic, raster::MulDiv(2540, raster.width, resolution),
                         raster::MulDiv(2540, raster.height, resolution)};
    } catch (...) {
        DropVectorPicture(image);
        throw;
    }
}

} // namespace wk::qzic
