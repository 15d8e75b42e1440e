#pragma once
// The picture a control holds and everything known about it. Encoded bytes are the master copy
// of a raster picture; the decoded and display bitmaps are caches rebuilt from them on demand.
#include "win/resources/global_buffer.h"
#include "win/resources/owners.h"
#include "formats/metafile/metafile_types.h"
#include "image/codec_info.h"
#include "image/decoded_bitmap.h"
#include "formats/tiff/tiff_pages.h"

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
// The WMF came with a metafile-picture header (a block's wrapper or a pasted METAFILEPICT): the
// header's mapping mode and extents give its geometry.
inline constexpr std::uint32_t FromMetafilePict = 0x00000008;
inline constexpr std::uint32_t FileExists = 0x00000040;
inline constexpr std::uint32_t WmfAnalysed = 0x00000080;
inline constexpr std::uint32_t GeometryGiven = 0x00000400;
inline constexpr std::uint32_t HoldsRepairedCopy = 0x00000800;
inline constexpr std::uint32_t PendingInFileBuffer = 0x00001000;
inline constexpr std::uint32_t PastedEmf = 0x00002000; // the EMF handle came from the clipboard
inline constexpr std::uint32_t BlankPicture = 0x00004000; // the picture is the placeholder WMF of a block without data
inline constexpr std::uint32_t OwnTiffDecoded = 0x00010000;
// The display bitmap was made by the load for the window's layout then, and no paint has shown it
// yet: a first paint at another size is still the picture's first view.
inline constexpr std::uint32_t DisplayUnseen = 0x00020000;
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

    UniqueBitmap display; // the scaled copy painting keeps for its last target size
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    std::uint32_t displayTag = 0;

    GUID pixelFormat{};
    std::int32_t pixelFormatIndex = -1; // survives emptying: overwritten by every decode
    std::uint32_t frameCount = 0;
    // The page shown (image/pages.h) and the imaging component's frame that holds it. A TIFF
    // lists its pages; any other picture's pages are its frames.
    std::uint32_t page = 0;
    std::uint32_t frame = 0;
    std::vector<tiff::TiffPage> tiffPages;

    std::shared_ptr<std::uint32_t[]> palette; // BGRA entries, only for palettes with alpha
    std::uint32_t paletteAllocated = 0;
    std::uint32_t paletteCount = 0;

    std::uint32_t transparency = 0;
    BackgroundColor background;
    bool invertedCmyk = false;
    // The Exif Orientation the decoded bitmap is turned by (1: as stored). Width, height and
    // resolution above are those of the upright picture.
    std::uint16_t orientation = 1;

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

// How a control shows photos, from its creation options; kept while pictures come and go.
struct PhotoOptions {
    bool orientation = false;   // turn JPEGs and TIFFs upright by their Exif Orientation
    bool colourProfile = false; // transform pixels with an embedded colour profile to sRGB
    friend bool operator==(const PhotoOptions&, const PhotoOptions&) = default;
};

struct ImageFields {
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
    PhotoOptions photo;      // survives emptying
};

// Every layer reads the picture; only image/ writes it, through the named operations declared
// here and in the other image/ headers. Inside image/ the fields are reached through
// image/image_fields.h, which no other folder includes (scripts/check-layers).
class ImageContent {
public:
    const CodecInfo& currentCodec() const noexcept { return fields_.currentCodec; }
    const CodecInfo& saveCodec() const noexcept { return fields_.saveCodec; }
    const RasterPart& raster() const noexcept { return fields_.raster; }
    const VectorPart& vector() const noexcept { return fields_.vector; }
    const MetafileAnalysis& analysis() const noexcept { return fields_.analysis; }
    const FormatKey& imageKey() const noexcept { return fields_.imageKey; }
    const MetafilePicture& picture() const noexcept { return fields_.picture; }
    const std::wstring& fileName() const noexcept { return fields_.fileName; }
    const PendingData& pending() const noexcept { return fields_.pending; }
    const ByteBlock& fileBuffer() const noexcept { return fields_.fileBuffer; }
    std::uint32_t flags() const noexcept { return fields_.flags; }
    const PhotoOptions& photoOptions() const noexcept { return fields_.photo; }

    bool HasVectorData() const noexcept;

private:
    friend struct ImageFieldAccess;
    ImageFields fields_;
};

bool HoldsImage(const ImageContent& image) noexcept;

// The photo options of the pictures loaded from now on (a picture already loaded keeps how it was
// measured until it is loaded again).
void SetPhotoOptions(ImageContent& image, PhotoOptions options) noexcept;

// Empties the record but for the pixel format index, the metafile picture and the photo options.
void EmptyImage(ImageContent& image);
void ResetRasterPart(ImageContent& image);
// Frees the source bytes with their key and both handles, and sets the vector key to no format.
void ResetVectorPart(ImageContent& image);
// ResetVectorPart, and the bounds and units per inch zeroed as well.
void DropVectorPicture(ImageContent& image);

// Applies the key rules between the image, encoded and vector keys and fills the current
// codec for built-in formats; returns the resulting image key.
FormatKey SetImageFormat(ImageContent& image, FormatKey key);

void StoreEncodedBytes(ImageContent& image, const void* data, std::uint64_t size);
void StoreSourceBytes(ImageContent& image, const void* data, std::uint64_t size, std::uint32_t format);
// Replaces the encoded bytes by `size` zero bytes for the caller to fill; their key stays.
std::uint8_t* NewEncodedBytes(ImageContent& image, std::uint64_t size);

// Where the picture came from: the file name as the host gave it or as it was resolved, and
// whether that name was found to be a readable file.
void SetFileName(ImageContent& image, std::wstring name);
void SetFileExists(ImageContent& image, bool exists);
// A loaded block gave the picture's geometry: the next deferred load is skipped.
void MarkGeometryGiven(ImageContent& image);
// The geometry a block's head item carries, in its order: bounds left, top, right, bottom, units
// per inch, mapping mode, xExt, yExt. Only the first `count` values are taken.
void KeepHeadGeometry(ImageContent& image, const std::int32_t (&values)[8], std::size_t count);

// Whether a failure being reported goes to the host: a decoding failure of the current picture
// is reported once, and the paints after it that fail the same way stay silent.
bool ReportsFailure(ImageContent& image) noexcept;

// Frees the file buffer, and the pending data with it when that pointed into the buffer.
void ClearFileBuffer(ImageContent& image);
// ClearFileBuffer, then a fresh buffer of `size` zero bytes for the caller to fill.
std::uint8_t* NewFileBuffer(ImageContent& image, std::uint64_t size);
// Frees the repaired copy of a WMF, and the pending data with it when that pointed into the copy.
void ReleaseRepairedCopy(ImageContent& image);

// The window a picture is shown in, as far as loading asks about it. The control fills it in for
// each call; the picture keeps none of it.
struct PictureWindow {
    std::function<std::int32_t()> unitsPerInch; // the window's horizontal resolution, asked only when needed
    SIZE blankSize{};                           // the size of a blank picture
    bool greyBlank = false;                     // a blank picture is grey (placeholder style), else the window colour
    // The size painting would show a raster picture of `pixels` at `resolution` (DPI) at, as the
    // window is laid out now; empty, or 0 × 0: the window has no layout.
    std::function<SIZE(SIZE pixels, std::uint32_t resolution)> shownSize;
};

// The size the window shows a raster picture of width × height at `resolution` at, when that is
// smaller than the picture; else 0 × 0.
SIZE ReducedView(const PictureWindow& window, std::uint32_t width, std::uint32_t height, std::uint32_t resolution);

} // namespace wk::qzic
