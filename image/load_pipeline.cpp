/*
 * Turns bytes from a transfer block, a file or memory into a picture. DecodeFromMemory settles the
 * format and hands the bytes to the SVG, WMF, EMF or raster path; raster bytes are stored first
 * and then measured from the stored copy. ProcessBlockData instead only notes metafile bytes as
 * pending, and DeferredLoad later makes the handle from them or falls back to the encoded bytes or
 * the named file. Failures are thrown as error codes, save where a function returns a result or
 * deliberately leaves the picture empty.
 */
#include "image/load_pipeline.h"
#include "image/image_fields.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "win/resources/files.h"
#include "image/active_code_page.h"
#include "exchange/transfer_block.h"
#include "image/content_metafile.h"
#include "base/byte_readers.h"
#include "formats/metafile/wmf_builders.h"
#include "formats/metafile/wmf_header.h"
#include "base/mul_div.h"
#include "image/svg_content.h"
#include "image/codec_lists.h"
#include "image/image_content.h"
#include "image/format_detect.h"
#include "image/pages.h"
#include "image/wic_decode.h"


#include <exception>
#include <new>
#include <vector>

namespace wk::qzic {

namespace {

constexpr std::uint16_t PictWrapperSignatures[] = {0xC350, 0x4350};
// Bytes in front of the WMF bits; mapping mode and extents are read from offsets 14, 16 and 18.
constexpr std::size_t WrapperSize = 22;


// Compares addresses, not contents: true when the data is the block's own memory.
bool SameBytes(Bytes data, const ByteBlock& block) { return data.data() == block.data(); }

// Measures the encoded bytes: by the TIFF decoder for TIFF, else through the imaging component.
void MeasureEncoded(ImageContent& image, const PictureWindow& window) {
    // Cleared first, so the bit of an earlier measurement does not carry over to this one.
    Fields(image).flags &= ~image_state::OwnTiffDecoded;
    // A TIFF whose pages could not be listed for want of memory is still measured as one page,
    // so that the picture the failed load leaves behind is a whole one.
    std::exception_ptr unlisted;
    if (Fields(image).imageKey.format == FormatTiff) {
        try {
            ListTiffPages(image);
        } catch (const std::bad_alloc&) {
            unlisted = std::current_exception();
        }
    }
    // A TIFF that MeasureOwnTiff does not take goes to the imaging component like any other raster
    // format.
    if (Fields(image).imageKey.format != FormatTiff || !MeasureOwnTiff(image, window)) {
        const Bytes encoded = Fields(image).raster.encoded.bytes();
        // A PNG key that the bytes do not bear out is replaced by the detected format before the
        // decoder sees them.
        if (Fields(image).imageKey.format == FormatPng && !MatchesFormat(FormatPng, encoded))
            SelectImageFormat(image, DetectFormat(encoded));
        ReadFrameProperties(image, encoded.data(), encoded.size(), Fields(image).raster.frame, &window);
        // The encoded bytes are in place by now, so this copies a raster image key into the
        // encoded key and refreshes the codec.
        SetImageFormat(image, Fields(image).imageKey);
    }
    // The memory failure is passed on only now, after the picture has been measured.
    if (unlisted) std::rethrow_exception(unlisted);
}

void StoreAsSvg(ImageContent& image, Bytes data) { SetSvg(image, data.data(), data.size()); }

// A metafile-picture header (signature, 1, 3 = CF_METAFILEPICT, ..., mapping mode and extents)
// in front of WMF bits.
bool IsPictWrapper(Bytes d) {
    // Keeps the reads below in range and ensures that at least one byte follows the header.
    if (d.size() <= WrapperSize) return false;
    const LeBytes le(d);
    const std::uint16_t signature = *le.U16(0);
    return (signature == PictWrapperSignatures[0] || signature == PictWrapperSignatures[1]) && *le.U16(2) == 1 &&
           *le.U16(4) == 3;
}

// Stores a pointer, not a copy: the bytes must stay alive until they are realised or moved into
// the file buffer.
void SetPending(ImageContent& image, Bytes data, std::uint32_t kindFlag) {
    Fields(image).pending = {data.data(), data.size()};
    Fields(image).flags |= kindFlag;
    // Data inside the file buffer is marked, so that ClearFileBuffer drops the pointer with the
    // buffer and DeferredLoad does not copy the bytes again.
    if (Fields(image).fileBuffer.data() && data.data() >= Fields(image).fileBuffer.data() &&
        data.data() < Fields(image).fileBuffer.data() + Fields(image).fileBuffer.size())
        Fields(image).flags |= image_state::PendingInFileBuffer;
}

void ReadWholeFile(ImageContent& image, ByteBlock& into) { ReadFileByName(Fields(image).fileName.c_str(), into); }

} // namespace

// A key set beforehand is a hint that holds only if the bytes match it; otherwise the format is
// detected. Empty data returns without an error and leaves the picture as it was.
void DecodeFromMemory(ImageContent& image, const PictureWindow& window, Bytes data) {
    if (data.empty() || !data.data()) return;
    if (!Fields(image).imageKey.IsNone() && !MatchesFormat(Fields(image).imageKey.format, data)) SetImageFormat(image, {});
    if (Fields(image).imageKey.IsNone()) {
        const FormatKey detected = DetectFormat(data);
        if (detected.IsNone()) ThrowError(codes::UnknownFormat);
        SelectImageFormat(image, detected);
        if (Fields(image).imageKey.IsNone()) ThrowError(codes::UnknownFormat);
    }
    switch (Fields(image).imageKey.format) {
    case FormatSvg: StoreAsSvg(image, data); break;
    case FormatWmf: {
        // The loader may mend the header (checksum, empty box): it gets a copy of its own.
        std::vector<std::uint8_t> copy(data.begin(), data.end());
        LoadWmfBytes(image, copy);
        break;
    }
    case FormatEmf: LoadEmfBytes(image, data); break;
    default:
        // Stops a vector format without a loader here from being stored as raster bytes.
        if (IsVectorFormat(Fields(image).imageKey.format)) ThrowError(codes::UnknownVectorFormat);
        DecodeRaster(image, window, data);
        break;
    }
}

void DecodeRaster(ImageContent& image, const PictureWindow& window, Bytes data) {
    if (!SameBytes(data, Fields(image).raster.encoded)) StoreEncodedBytes(image, data.data(), data.size());
    MeasureEncoded(image, window);
}

// Also derives the picture's extents in hundredths of a millimetre, 2540 to the inch: 960 pixels
// at 96 DPI give 2540 × 960 / 96 = 25400, or 254 mm.
void DecodeEncodedBytes(ImageContent& image, const PictureWindow& window) {
    MeasureEncoded(image, window);
    const RasterPart& raster = Fields(image).raster;
    const auto resolution = static_cast<std::int32_t>(raster.resolution);
    Fields(image).picture = {MappingAnisotropic, MulDiv(2540, raster.width, resolution),
                             MulDiv(2540, raster.height, resolution)};
}

// Tries the headers that can be recognised first, placeable and then metafile-picture, and treats
// the rest as encoded bytes. Null data stands for the file buffer's contents.
void ProcessBlockData(ImageContent& image, const PictureWindow& window, Bytes data) {
    if (!data.data()) {
        if (Fields(image).fileBuffer.empty()) return;
        data = Fields(image).fileBuffer.bytes();
    }
    const std::size_t size = data.size();
    if (size > PlaceableHeaderSize && HasPlaceableKey(data)) {
        const PlaceableHeader header = ReadPlaceableHeader(data);
        Fields(image).vector.bounds = header.box;
        Fields(image).vector.unitsPerInch = header.unitsPerInch;
        const std::int32_t upi = header.unitsPerInch;
        // A box 1440 units wide at 1440 units per inch gives an extent of 2540, one inch.
        Fields(image).picture = {MappingAnisotropic, MulDiv(2540, header.box.right - header.box.left, upi),
                         MulDiv(2540, header.box.bottom - header.box.top, upi)};
        // The geometry came from the box, so FromMetafilePict is not set.
        SetPending(image, data.subspan(PlaceableHeaderSize), 0);
        return;
    }
    if (IsPictWrapper(data)) {
        const LeBytes le(data);
        Fields(image).picture = {*le.I16(14), *le.I16(16), *le.I16(18)};
        SetPending(image, data.subspan(WrapperSize), image_state::FromMetafilePict);
        return;
    }
    StoreEncodedBytes(image, data.data(), data.size());
    if (Fields(image).imageKey.IsNone()) {
        SelectImageFormat(image, DetectFormat(data));
        // Bytes of no known format leave an empty raster part and raise no error.
        if (Fields(image).imageKey.IsNone()) {
            ResetRasterPart(image);
            return;
        }
    }
    try {
        DecodeEncodedBytes(image, window);
    } catch (...) {
        ResetRasterPart(image);
        // A raster picture that fails to decode is dropped silently. If the key or the bytes say
        // vector, the data is kept as pending for DeferredLoad to turn into a handle.
        if (!IsVectorFormat(Fields(image).imageKey.format) && !IsVectorFormat(DetectFormat(data).format)) return;
        SetPending(image, data, 0);
    }
}

void BlankPicture(ImageContent& image, const PictureWindow& window, std::int32_t resolution) {
    ResetVectorPart(image);
    std::int32_t width = window.blankSize.cx;
    std::int32_t height = window.blankSize.cy;
    std::int32_t upi = window.unitsPerInch();
    if (upi <= 0) upi = 96;
    // Pixels and units per inch are scaled together, so the physical size stays the same: 192 at
    // 96 becomes 600 at 300, two inches either way.
    if (resolution > 0 && resolution != upi) {
        width = MulDiv(width, resolution, upi);
        height = MulDiv(height, resolution, upi);
        upi = resolution;
    }
    Fields(image).vector.bounds = {0, 0, width, height};
    Fields(image).vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    Fields(image).vector.unitsPerInch = upi;
    // At 2540 units per inch the values already are hundredths of a millimetre.
    const auto toHundredthsMm = [&](std::int32_t v) { return upi == 2540 ? v : MulDiv(v, 2540, upi); };
    Fields(image).picture = {MappingAnisotropic, toHundredthsMm(width), toHundredthsMm(height)};
    const COLORREF fill = window.greyBlank ? RGB(0xC0, 0xC0, 0xC0) : ::GetSysColor(COLOR_WINDOW);
    const auto bytes = PlaceholderWmf(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), fill);
    if (!CreateWmfWithRepair(image, bytes)) ThrowError(codes::BlankPictureFailed);
    Fields(image).flags |= image_state::BlankPicture;
}

// A file name in the block takes precedence over embedded data, which is read only when there is
// no name. A block with neither gives the blank picture.
void LoadTransferBlock(ImageContent& image, const PictureWindow& window, Bytes block) {
    const auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    if (!info) ThrowError(codes::UnknownFormat);
    if (info->format != NoFormat) SelectImageFormat(image, FormatKey::BuiltIn(info->format));
    else SetImageFormat(image, {});
    if (!info->fileName.empty()) {
        Fields(image).fileName = info->fileName;
        const bool exists = FileIsReadable(info->fileName.c_str());
        if (exists) Fields(image).flags |= image_state::FileExists;
        else Fields(image).flags &= ~image_state::FileExists;
        // Thrown after the name and flag are stored, so the record still tells which file was
        // missing.
        if (!exists) ThrowError(codes::NoImageData);
        // This block is freed on return, so whatever the picture keeps has to be copied out of it.
        ByteBlock file;
        ReadWholeFile(image, file);
        DecodeFromMemory(image, window, file.bytes());
    } else if (!info->data.empty()) {
        DecodeFromMemory(image, window, info->data);
    } else {
        BlankPicture(image, window);
        // The placeholder is a WMF, whatever format the block named.
        SelectImageFormat(image, FormatKey::BuiltIn(FormatWmf));
    }
}

// Returns 0 on success or when there is nothing left to do, else an error code; LoadFileByName may
// also throw.
std::uint32_t DeferredLoad(ImageContent& image, const PictureWindow& window) {
    if (Fields(image).flags & image_state::GeometryGiven) return 0;
    if (Fields(image).fileName.empty() && !Fields(image).pending.data) return HoldsImage(image) ? 0 : codes::NothingLoaded;
    Fields(image).flags &= ~image_state::WmfAnalysed;
    if (Fields(image).pending.data) {
        const std::uint32_t format = Fields(image).imageKey.format;
        // Only a WMF or EMF image key makes a handle from the pending bytes; with any other key
        // they are kept and loading goes on below.
        const bool realised = (format == FormatWmf && RealisePendingWmf(image, window)) ||
                              (format == FormatEmf && RealisePendingEmf(image));
        if (realised) {
            Fields(image).pending = {};
            return 0;
        }
        // Bytes that could not be realised are moved into the picture's own buffer, and pending is
        // pointed there, so they no longer depend on the memory they came from.
        if (Fields(image).pending.data && !(Fields(image).flags & image_state::PendingInFileBuffer)) {
            const PendingData pending = Fields(image).pending;
            Fields(image).fileBuffer.Assign(pending.size, pending.data);
            Fields(image).pending = {Fields(image).fileBuffer.data(), Fields(image).fileBuffer.size()};
            Fields(image).flags |= image_state::PendingInFileBuffer;
        }
    }
    const std::uint32_t result = LoadFileByName(image, window) ? 0 : codes::NothingLoaded;
    // The bit was cleared above, so finding it set means the analysis was made during this call.
    if (Fields(image).vector.sourceKey.format == FormatWmf && (Fields(image).flags & image_state::WmfAnalysed))
        AnalyseWmf(image);
    return result;
}

// Returns true only when encoded bytes were decoded, either those already held or those read from
// the file. False means that no raster was loaded: there is no name but the file buffer holds
// data, or the image key is a vector format.
bool LoadFileByName(ImageContent& image, const PictureWindow& window) {
    if (!Fields(image).raster.encoded.empty()) {
        DecodeEncodedBytes(image, window);
        return true;
    }
    if (Fields(image).fileName.empty()) {
        if (!Fields(image).fileBuffer.empty()) return false;
        ThrowError(codes::NoImageData);
    }
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(Fields(image).fileName.c_str(), MAX_PATH, full, nullptr);
    // For a path that does not fit, GetFullPathNameW returns the size needed instead of filling
    // the buffer, hence the test against MAX_PATH. The name then stays as given, and a raster load
    // still tries to read it below.
    if (length == 0 || length >= MAX_PATH || !FileIsReadable(full)) {
        Fields(image).flags &= ~image_state::FileExists;
    } else {
        Fields(image).fileName = full;
        Fields(image).flags |= image_state::FileExists;
    }
    if (IsVectorFormat(Fields(image).imageKey.format)) return false;
    ResetRasterPart(image);
    try {
        if (Fields(image).fileName.empty()) ThrowError(codes::NoFileName);
        ReadWholeFile(image, Fields(image).raster.encoded);
        // ResetRasterPart has cleared this key, so it is set again from the image key, which the
        // reset leaves alone.
        Fields(image).raster.encodedKey = Fields(image).imageKey;
        DecodeEncodedBytes(image, window);
    } catch (...) {
        // Empties the whole record, file name included, before passing the error on, so no
        // half-loaded picture remains.
        EmptyImage(image);
        throw;
    }
    return true;
}

} // namespace wk::qzic
