/*
 * Carries out the named changes to a picture record and keeps its parts in step. The encoded,
 * source and vector bytes each have a key, and SetImageFormat settles which of them names the
 * whole picture. The pending data may point into the file buffer or the repaired copy, with a flag
 * bit telling which, so the functions that free those blocks also clear the pointer. The reset
 * functions are layered: EmptyImage builds on the two narrower ones and then clears what they
 * leave.
 */
#include "image/image_content.h"
#include "image/image_fields.h"

#include "image/format_table.h"
#include "formats/raster/bilinear_scale.h"

#include <cstdint>

namespace wk::qzic {

bool ImageContent::HasVectorData() const noexcept {
    const VectorPart& vector = fields_.vector;
    return vector.wmf || vector.emf || !vector.svg.empty() || !vector.source.empty();
}

// A decoded or display bitmap alone does not count, since both are only caches of the encoded
// bytes.
bool HoldsImage(const ImageContent& image) noexcept {
    return !Fields(image).raster.encoded.empty() || image.HasVectorData();
}

namespace {

// The source key goes with the source bytes: a WMF, which keeps none, loaded after an SVG or an
// EMF must not be taken for that picture's format.
void ResetVectorPart(VectorPart& vector) {
    // The SVG bytes are not touched here, so HasVectorData can still be true afterwards;
    // EmptyImage clears them itself.
    vector.source.Clear();
    vector.sourceKey = {};
    vector.wmf.reset();
    vector.emf.reset();
    vector.vectorKey = {};
}

void ResetRasterPart(RasterPart& raster) {
    raster.encoded.Clear();
    raster.decoded.reset();
    raster.width = raster.height = 0;
    raster.resolution = 0;
    raster.display.reset();
    raster.displayWidth = raster.displayHeight = 0;
    raster.displayTag = 0;
    raster.pixelFormat = GUID{};
    raster.frameCount = 0;
    raster.page = raster.frame = 0;
    raster.tiffPages.clear();
    raster.palette.reset();
    raster.paletteAllocated = raster.paletteCount = 0;
    raster.transparency = 0;
    raster.background = BackgroundColor{};
    raster.invertedCmyk = false;
    raster.orientation = 1;
    raster.encodedKey = {};
}

} // namespace

void ResetRasterPart(ImageContent& image) {
    ResetRasterPart(Fields(image).raster);
    // The bit describes the display bitmap, which has just been freed.
    Fields(image).flags &= ~image_state::DisplayUnseen;
}
void ResetVectorPart(ImageContent& image) { ResetVectorPart(Fields(image).vector); }

void DropVectorPicture(ImageContent& image) {
    VectorPart& vector = Fields(image).vector;
    ResetVectorPart(vector);
    vector.bounds = {};
    vector.unitsPerInch = 0;
}

void SetPhotoOptions(ImageContent& image, PhotoOptions options) noexcept { Fields(image).photo = options; }

void EmptyImage(ImageContent& image) {
    DropVectorPicture(image);
    ResetRasterPart(image);
    Fields(image).currentCodec.Clear();
    Fields(image).saveCodec.Clear();
    Fields(image).vector.svg.clear();
    Fields(image).fileName.clear();
    Fields(image).fileBuffer.Clear();
    // Pending data may point into the two buffers freed on either side of this line, so it must
    // not outlive them. Zeroing the flags below also drops the bits that record where it pointed.
    Fields(image).pending = {};
    Fields(image).repairedCopy.reset();
    Fields(image).imageKey = {};
    Fields(image).analysis = {};
    Fields(image).flags = 0;
}

// Encoded bytes outrank vector data: while they are held, a vector key is noted in vectorKey but
// the image key stays that of the raster. Setting EMF on a picture with PNG bytes and a PNG
// encoded key thus returns PNG.
FormatKey SetImageFormat(ImageContent& image, FormatKey key) {
    // A key with no format but a built-in number as its position is read as that built-in format.
    if (key.format == NoFormat && IsBuiltInFormat(key.position)) key = FormatKey::BuiltIn(key.position);
    const bool encoded = !Fields(image).raster.encoded.empty();
    const bool vectorData = image.HasVectorData();
    FormatKey& encodedKey = Fields(image).raster.encodedKey;
    FormatKey& vectorKey = Fields(image).vector.vectorKey;

    // No format asked for: the key falls back to that of the data still held, and becomes empty
    // only when there is none.
    if (key.format == NoFormat) {
        if (encoded) {
            vectorKey = {};
            Fields(image).imageKey = encodedKey;
        } else if (!vectorData) {
            Fields(image).imageKey = vectorKey = encodedKey = {};
            Fields(image).currentCodec.Clear();
        } else {
            encodedKey = {};
            // A WMF keeps no source bytes: its handle's own key names the picture then.
            Fields(image).imageKey = Fields(image).vector.sourceKey.IsNone() ? vectorKey : Fields(image).vector.sourceKey;
        }
    } else if (IsVectorFormat(key.format)) {
        vectorKey = key;
        if (encoded) {
            Fields(image).imageKey = encodedKey;
        } else {
            encodedKey = {};
            Fields(image).imageKey = key;
        }
    } else if (encoded) {
        encodedKey = key;
        Fields(image).imageKey = key;
        if (!vectorData) vectorKey = {};
    } else {
        // No encoded bytes: a raster format still becomes the image key, and also the vector key
        // if vector data is held.
        encodedKey = {};
        vectorKey = vectorData ? key : FormatKey{};
        Fields(image).imageKey = key;
    }
    // For other formats the current codec stays as it was.
    if (IsBuiltInFormat(Fields(image).imageKey.format)) Fields(image).currentCodec = DecoderDescriptor(Fields(image).imageKey.format);
    return Fields(image).imageKey;
}

void StoreEncodedBytes(ImageContent& image, const void* data, std::uint64_t size) {
    ByteBlock& encoded = Fields(image).raster.encoded;
    // Bytes that already are the block's own are left in place, so the block is not assigned from
    // itself; `size` is then ignored.
    if (data != encoded.data()) encoded.Assign(size, data);
}

void StoreSourceBytes(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t format) {
    VectorPart& vector = Fields(image).vector;
    // Returns before the key is set: the same bytes keep the key they were stored with.
    if (data == vector.source.data()) return;
    vector.sourceKey = FormatKey::BuiltIn(format);
    vector.source.Assign(size, data);
}

std::uint8_t* NewEncodedBytes(ImageContent& image, std::uint64_t size) {
    return Fields(image).raster.encoded.Assign(size);
}

void SetFileName(ImageContent& image, std::wstring name) { Fields(image).fileName = std::move(name); }

void SetFileExists(ImageContent& image, bool exists) {
    std::uint32_t& flags = Fields(image).flags;
    if (exists) flags |= image_state::FileExists;
    else flags &= ~image_state::FileExists;
}

void MarkGeometryGiven(ImageContent& image) { Fields(image).flags |= image_state::GeometryGiven; }

void KeepHeadGeometry(ImageContent& image, const std::int32_t (&values)[8], std::size_t count) {
    ImageFields& fields = Fields(image);
    std::int32_t* const into[8] = {&fields.vector.bounds.left,  &fields.vector.bounds.top,
                                   &fields.vector.bounds.right, &fields.vector.bounds.bottom,
                                   &fields.vector.unitsPerInch, &fields.picture.mappingMode,
                                   &fields.picture.xExt,        &fields.picture.yExt};
    // With count = 5 the bounds and units per inch are set, while mapping mode and extents keep
    // their values.
    for (std::size_t i = 0; i < count && i < 8; ++i) *into[i] = values[i];
}

void ClearFileBuffer(ImageContent& image) {
    ImageFields& fields = Fields(image);
    fields.fileBuffer.Clear();
    // The bit must be tested before it is cleared below. Pending data that points elsewhere stays.
    if (fields.flags & image_state::PendingInFileBuffer) fields.pending = {};
    fields.flags &= ~image_state::PendingInFileBuffer;
}

std::uint8_t* NewFileBuffer(ImageContent& image, std::uint64_t size) {
    ClearFileBuffer(image);
    return Fields(image).fileBuffer.Assign(size);
}

void ReleaseRepairedCopy(ImageContent& image) {
    ImageFields& fields = Fields(image);
    if (fields.flags & image_state::HoldsRepairedCopy) fields.pending = {};
    fields.repairedCopy.reset();
    fields.flags &= ~image_state::HoldsRepairedCopy;
}

// A failure without the DecodeFailure bit is always reported. With it, the first call sets
// DecodeReported and returns true, and the next such call returns false. EmptyImage zeroes the
// flags, so a new picture can report again.
bool ReportsFailure(ImageContent& image) noexcept {
    std::uint32_t& flags = Fields(image).flags;
    if (!(flags & image_state::DecodeFailure)) return true;
    flags &= ~image_state::DecodeFailure;
    if (flags & image_state::DecodeReported) return false;
    flags |= image_state::DecodeReported;
    return true;
}

SIZE ReducedView(const PictureWindow& window, std::uint32_t width, std::uint32_t height, std::uint32_t resolution) {
    // Larger sizes do not fit the signed LONG fields of SIZE.
    if (!window.shownSize || width > INT32_MAX || height > INT32_MAX) return {};
    const SIZE picture{static_cast<LONG>(width), static_cast<LONG>(height)};
    const SIZE shown = window.shownSize(picture, resolution);
    if (shown.cx < 1 || shown.cy < 1 || !BandedResample::Reduces({shown.cx, shown.cy}, {picture.cx, picture.cy}))
        return {};
    return shown;
}

} // namespace wk::qzic
