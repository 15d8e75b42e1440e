#pragma once
// The picture a control holds and everything known about it. Encoded bytes are the master copy
// of a raster picture; the decoded and display bitmaps are caches rebuilt from them on demand.
#include "win/resources/global_buffer.h"
#include "win/resources/owners.h"
#include "formats/metafile/metafile_types.h"
#include "image/codec_info.h"
#include "image/decoded_bitmap.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wk::qzic {

// Bits of ImageContent::flags.
namespace image_state {
inline constexpr std::uint32_t PendingPictWmf = 0x00000008;
inline constexpr std::uint32_t PendingPlaceableWmf = 0x00000020;
inline constexpr std::uint32_t FileExists = 0x00000040;
inline constexpr std::uint32_t WmfAnalysed = 0x00000080;
inline constexpr std::uint32_t GeometryGiven = 0x00000400;
inline constexpr std::uint32_t HoldsRepairedCopy = 0x00000800;
inline constexpr std::uint32_t PendingInFileBuffer = 0x00001000;
inline constexpr std::uint32_t PendingEmf = 0x00002000;
inline constexpr std::uint32_t BlankPicture = 0x00004000; // the picture is the placeholder WMF of a block without data
inline constexpr std::uint32_t OwnTiffDecoded = 0x00010000;
inline constexpr std::uint32_t DecodeFailure = 0x00200000;
inline constexpr std::uint32_t DecodeReported = 0x00400000;
inline constexpr std::uint32_t HasEmfPlus = 0x01000000;
} // namespace image_state

struct BackgroundColor {
    std::uint32_t red = 255;
    std::uint32_t green = 255;
    std::uint32_t blue = 255;
};

struct RasterPart {
    DecodedBitmap decoded; // read through DecodedBitmapUse
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t resolution = 0;

    UniqueGdiObject display; // the scaled copy painting keeps for its last target size
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    std::uint32_t displayTag = 0;

    GUID pixelFormat{};
    std::int32_t pixelFormatIndex = -1; // survives emptying: overwritten by every decode
    std::uint32_t frameCount = 0;

    std::shared_ptr<std::uint32_t[]> palette; // BGRA entries, only for palettes with alpha
    std::uint32_t paletteAllocated = 0;
    std::uint32_t paletteCount = 0;

    std::uint32_t transparency = 0;
    BackgroundColor background;
    bool invertedCmyk = false;

    ByteBlock encoded;
    FormatKey encodedKey;
};

struct VectorPart {
    UniqueMetafile wmf;
    UniqueEnhMetafile emf;
    ByteBlock source;
    FormatKey sourceKey;
    std::vector<std::uint8_t> svg;
    FormatKey vectorKey;
    MetafileRect bounds;
    std::int32_t unitsPerInch = 0;
};

// Metafile bytes a load has recognised but not yet turned into a handle. Never owns memory.
struct PendingData {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
};

struct ImageContent {
    CodecInfo currentCodec;
    CodecInfo saveCodec;
    RasterPart raster;
    VectorPart vector;
    MetafileAnalysis analysis;
    FormatKey imageKey;
    MetafilePicture picture;
    std::wstring fileName;
    std::shared_ptr<std::uint8_t[]> repairedCopy;
    PendingData pending;
    ByteBlock fileBuffer;
    std::uint32_t flags = 0; // image_state bits

    bool HasVectorData() const noexcept;
};

bool HoldsImage(const ImageContent& image) noexcept;

// Empties the record but for the pixel format index and the metafile picture.
void EmptyImage(ImageContent& image);
void ResetRasterPart(RasterPart& raster);
void ResetVectorPart(VectorPart& vector); // the source bytes with their key, the handles, the vector key

// Applies the key rules between the image, encoded and vector keys and fills the current
// codec for built-in formats; returns the resulting image key.
FormatKey SetImageFormat(ImageContent& image, FormatKey key);

void StoreEncodedBytes(ImageContent& image, const void* data, std::uint64_t size);
void StoreSourceBytes(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t format);

// The window a picture is shown in, as far as loading asks about it. The control fills it in for
// each call; the picture keeps none of it.
struct PictureWindow {
    std::function<std::int32_t()> unitsPerInch; // the window's horizontal resolution, asked only when needed
    SIZE blankSize{};                           // the size of a blank picture
    bool greyBlank = false;                     // a blank picture is grey (placeholder style), else the window colour
};

} // namespace wk::qzic
