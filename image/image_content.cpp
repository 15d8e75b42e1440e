#include "image/image_content.h"

#include "image/format_table.h"

namespace wk::qzic {

bool ImageContent::HasVectorData() const noexcept {
    return vector.wmf || vector.emf || !vector.svg.empty() || !vector.source.empty();
}

bool HoldsImage(const ImageContent& image) noexcept {
    return !image.raster.encoded.empty() || image.HasVectorData();
}

// The source key goes with the source bytes: a WMF, which keeps none, loaded after an SVG or an
// EMF must not be taken for that picture's format.
void ResetVectorPart(VectorPart& vector) {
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
    raster.palette.reset();
    raster.paletteAllocated = raster.paletteCount = 0;
    raster.transparency = 0;
    raster.background = BackgroundColor{};
    raster.invertedCmyk = false;
    raster.encodedKey = {};
}

void EmptyImage(ImageContent& image) {
    ResetVectorPart(image.vector);
    image.vector.bounds = {};
    image.vector.unitsPerInch = 0;
    ResetRasterPart(image.raster);
    image.currentCodec.Clear();
    image.saveCodec.Clear();
    image.vector.svg.clear();
    image.fileName.clear();
    image.fileBuffer.Clear();
    image.pending = {};
    image.repairedCopy.reset();
    image.imageKey = {};
    image.analysis = {};
    image.flags = 0;
}

FormatKey SetImageFormat(ImageContent& image, FormatKey key) {
    if (key.format == NoFormat && IsBuiltInFormat(key.position)) key = FormatKey::BuiltIn(key.position);
    const bool encoded = !image.raster.encoded.empty();
    const bool vectorData = image.HasVectorData();
    FormatKey& encodedKey = image.raster.encodedKey;
    FormatKey& vectorKey = image.vector.vectorKey;

    if (key.format == NoFormat) {
        if (encoded) {
            vectorKey = {};
            image.imageKey = encodedKey;
        } else if (!vectorData) {
            image.imageKey = vectorKey = encodedKey = {};
            image.currentCodec.Clear();
        } else {
            encodedKey = {};
            // A WMF keeps no source bytes: its handle's own key names the picture then.
            image.imageKey = image.vector.sourceKey.IsNone() ? vectorKey : image.vector.sourceKey;
        }
    } else if (IsVectorFormat(key.format)) {
        vectorKey = key;
        if (encoded) {
            image.imageKey = encodedKey;
        } else {
            encodedKey = {};
            image.imageKey = key;
        }
    } else if (encoded) {
        encodedKey = key;
        image.imageKey = key;
        if (!vectorData) vectorKey = {};
    } else {
        encodedKey = {};
        vectorKey = vectorData ? key : FormatKey{};
        image.imageKey = key;
    }
    if (IsBuiltInFormat(image.imageKey.format)) image.currentCodec = DecoderDescriptor(image.imageKey.format);
    return image.imageKey;
}

void StoreEncodedBytes(ImageContent& image, const void* data, std::uint64_t size) {
    ByteBlock& encoded = image.raster.encoded;
    if (data != encoded.data()) encoded.Assign(size, data);
}

void StoreSourceBytes(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t format) {
    VectorPart& vector = image.vector;
    if (data == vector.source.data()) return;
    vector.sourceKey = FormatKey::BuiltIn(format);
    vector.source.Assign(size, data);
}

} // namespace wk::qzic
