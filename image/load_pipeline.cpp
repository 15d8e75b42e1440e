/*
 * Turns memory bytes, transfer blocks and named files into the picture. DecodeFromMemory settles
 * the format and then branches by it; raster bytes are stored in the record before MeasureEncoded
 * reads them there. ProcessBlockData instead strips metafile headers and leaves the bits pending,
 * and DeferredLoad later makes a handle of them or falls back to LoadFileByName. ProcessBlockData
 * swallows decoding errors, while the file and transfer paths let them through.
 */
#include "image/load_pipeline.h"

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
#include "win/tiff/tiff_dib.h"
#include "image/codec_lists.h"
#include "image/image_content.h"
#include "image/format_detect.h"
#include "image/wic_decode.h"

#include <wincodec.h>

#include <vector>

namespace wk::qzic {

namespace {

constexpr std::uint32_t UnknownVectorFormat = 0x03030401;
constexpr std::uint32_t NoFileName = 0x03030C01;
constexpr std::uint32_t BlankPictureFailed = 0x03030505;
constexpr std::int32_t OwnTiffPixelFormatIndex = 15; // 24bppBGR, the layout of every decoded bitmap

constexpr std::uint16_t PictWrapperSignatures[] = {0xC350, 0x4350};
constexpr std::size_t WrapperSize = 22;


bool SameBytes(Bytes data, const ByteBlock& block) { return data.data() == block.data(); }

// The TIFF decoder takes the picture when it can both measure and decode it. It works on the
// encoded bytes, which belong to the control. The trial decode is the picture's decoded bitmap:
// the first paint would only make it again. Like any decoded bitmap it goes with the picture and
// when TrimCaches drops the caches of a hidden control.
bool TryOwnTiff(ImageContent& image) {
    RasterPart& raster = image.raster;
    std::uint32_t size[2] = {};
    std::uint32_t dpi = 0;
    if (GetTiffImageInfo(raster.encoded.data(), raster.encoded.size(), size, &dpi) != 0) return false;
    UniqueGdiObject trial;
    std::int32_t width = 0, height = 0;
    std::uint32_t resolution = 0;
    TiffBitmapFields fields{trial, width, height, resolution};
    if (DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size()) != 0) return false;
    // The record is written only after both calls succeeded, so a refusal leaves the measuring to
    // ReadFrameProperties. Size and resolution come from the measurement, not from the trial
    // decode.
    raster.width = static_cast<std::int32_t>(size[0]);
    raster.height = static_cast<std::int32_t>(size[1]);
    raster.resolution = dpi;
    raster.pixelFormatIndex = OwnTiffPixelFormatIndex;
    raster.pixelFormat = GUID_WICPixelFormat24bppBGR;
    raster.frameCount = 1;
    raster.decoded.Adopt(std::move(trial));
    SetImageFormat(image, FormatKey::BuiltIn(FormatTiff));
    image.flags |= image_state::OwnTiffDecoded;
    return true;
}

// Measures the encoded bytes: by the TIFF decoder for TIFF, else through the imaging component.
void MeasureEncoded(ImageContent& image) {
    // Cleared first, so that a picture measured by the imaging component does not keep the flag of
    // an earlier TIFF.
    image.flags &= ~image_state::OwnTiffDecoded;
    if (image.imageKey.format == FormatTiff && TryOwnTiff(image)) return;
    const Bytes encoded = image.raster.encoded.bytes();
    if (image.imageKey.format == FormatPng && !MatchesFormat(FormatPng, encoded))
        SelectImageFormat(image, DetectFormat(encoded));
    ReadFrameProperties(image, encoded.data(), encoded.size());
    // Applied again because the bytes are stored by now. A JPEG key set while no bytes were held
    // left the encoded key empty; this call fills it.
    SetImageFormat(image, image.imageKey);
}

void StoreAsSvg(ImageContent& image, Bytes data) { SetSvg(image, data.data(), data.size()); }

// A metafile-picture header (signature, 1, 3 = CF_METAFILEPICT, ..., mapping mode and extents)
// in front of WMF bits.
bool IsPictWrapper(Bytes d) {
    // At least one byte must follow the wrapper, which also guarantees that the fixed offsets read
    // below exist. In memory a wrapper starts 50 C3 or 50 43, then 01 00 03 00.
    if (d.size() <= WrapperSize) return false;
    const LeBytes le(d);
    const std::uint16_t signature = *le.U16(0);
    return (signature == PictWrapperSignatures[0] || signature == PictWrapperSignatures[1]) && *le.U16(2) == 1 &&
           *le.U16(4) == 3;
}

void SetPending(ImageContent& image, Bytes data, std::uint32_t kindFlag) {
    // Only a view is kept, so the bytes must stay alive until they are realised or DeferredLoad
    // copies them. The flag below records that they already lie in the picture's file buffer.
    image.pending = {data.data(), data.size()};
    image.flags |= kindFlag;
    if (image.fileBuffer.data() && data.data() >= image.fileBuffer.data() &&
        data.data() < image.fileBuffer.data() + image.fileBuffer.size())
        image.flags |= image_state::PendingInFileBuffer;
}

void ReadWholeFile(ImageContent& image, ByteBlock& into) { ReadFileByName(image.fileName.c_str(), into); }

} // namespace

void DecodeFromMemory(ImageContent& image, Bytes data) {
    if (data.empty() || !data.data()) return;
    // A key the bytes contradict is given up. When the record holds no older data this leaves no
    // key, and detection decides.
    if (!image.imageKey.IsNone() && !MatchesFormat(image.imageKey.format, data)) SetImageFormat(image, {});
    if (image.imageKey.IsNone()) {
        const FormatKey detected = DetectFormat(data);
        if (detected.IsNone()) ThrowError(codes::UnknownFormat);
        SelectImageFormat(image, detected);
        if (image.imageKey.IsNone()) ThrowError(codes::UnknownFormat);
    }
    switch (image.imageKey.format) {
    case FormatSvg: StoreAsSvg(image, data); break;
    case FormatWmf: {
        // The loader may mend the header (checksum, empty box): it gets a copy of its own.
        std::vector<std::uint8_t> copy(data.begin(), data.end());
        LoadWmfBytes(image, copy);
        break;
    }
    case FormatEmf: LoadEmfBytes(image, data); break;
    default:
        // Vector formats other than the three above have no loader here and must not reach the
        // raster decoder.
        if (IsVectorFormat(image.imageKey.format)) ThrowError(UnknownVectorFormat);
        DecodeRaster(image, data);
        break;
    }
}

void DecodeRaster(ImageContent& image, Bytes data) {
    // Bytes already in the encoded block are measured in place.
    if (!SameBytes(data, image.raster.encoded)) StoreEncodedBytes(image, data.data(), data.size());
    MeasureEncoded(image);
}

void DecodeEncodedBytes(ImageContent& image) {
    MeasureEncoded(image);
    const RasterPart& raster = image.raster;
    const auto resolution = static_cast<std::int32_t>(raster.resolution);
    // Extents are in hundredths of a millimetre, 2540 to the inch: 192 pixels at 96 per inch give
    // 5080.
    image.picture = {MappingAnisotropic, MulDiv(2540, raster.width, resolution),
                             MulDiv(2540, raster.height, resolution)};
}

void ProcessBlockData(ImageContent& image, Bytes data) {
    if (!data.data()) {
        if (image.fileBuffer.empty()) return;
        data = image.fileBuffer.bytes();
    }
    const std::size_t size = data.size();
    // The metafile headers are tested before anything is stored as raster data, since the bits
    // behind them are kept pending instead. A header with nothing after it does not count.
    if (size > PlaceableHeaderSize && HasPlaceableKey(data)) {
        const PlaceableHeader header = ReadPlaceableHeader(data);
        image.vector.bounds = header.box;
        image.vector.unitsPerInch = header.unitsPerInch;
        const std::int32_t upi = header.unitsPerInch;
        // A box 1440 units wide at 1440 units per inch gives an extent of 2540.
        image.picture = {MappingAnisotropic, MulDiv(2540, header.box.right - header.box.left, upi),
                         MulDiv(2540, header.box.bottom - header.box.top, upi)};
        SetPending(image, data.subspan(PlaceableHeaderSize), image_state::PendingPlaceableWmf);
        return;
    }
    if (IsPictWrapper(data)) {
        const LeBytes le(data);
        // Mapping mode and extents are taken from the wrapper as they stand; the WMF bits start at
        // byte 22.
        image.picture = {*le.I16(14), *le.I16(16), *le.I16(18)};
        SetPending(image, data.subspan(WrapperSize), image_state::PendingPictWmf);
        return;
    }
    // Stored before the format is chosen, because the key rules depend on whether encoded bytes
    // are present.
    StoreEncodedBytes(image, data.data(), data.size());
    if (image.imageKey.IsNone()) {
        SelectImageFormat(image, DetectFormat(data));
        if (image.imageKey.IsNone()) {
            ResetRasterPart(image.raster);
            return;
        }
    }
    try {
        DecodeEncodedBytes(image);
    } catch (...) {
        // The encoded bytes are released here while `data` is still read below, so a caller must
        // not pass the picture's own encoded block.
        ResetRasterPart(image.raster);
        if (!IsVectorFormat(image.imageKey.format) && !IsVectorFormat(DetectFormat(data).format)) return;
        // Bytes that failed as a raster picture but are named or detected as a vector format wait
        // for DeferredLoad. No header was recognised, so no kind flag is set.
        SetPending(image, data, 0);
    }
}

void BlankPicture(ImageContent& image, const PictureWindow& window, std::int32_t resolution) {
    ResetVectorPart(image.vector);
    std::int32_t width = window.blankSize.cx;
    std::int32_t height = window.blankSize.cy;
    // The function must be set: calling an empty std::function throws. A result of zero or less
    // falls back to 96, which keeps the divisions below valid.
    std::int32_t upi = window.unitsPerInch();
    if (upi <= 0) upi = 96;
    if (resolution > 0 && resolution != upi) {
        // A size of 96 by 48 at 96 per inch with a resolution of 2540 becomes 2540 by 1270. Those
        // units are already hundredths of a millimetre, so toHundredthsMm returns them unchanged.
        width = MulDiv(width, resolution, upi);
        height = MulDiv(height, resolution, upi);
        upi = resolution;
    }
    image.vector.bounds = {0, 0, width, height};
    image.vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    image.vector.unitsPerInch = upi;
    const auto toHundredthsMm = [&](std::int32_t v) { return upi == 2540 ? v : MulDiv(v, 2540, upi); };
    image.picture = {MappingAnisotropic, toHundredthsMm(width), toHundredthsMm(height)};
    const COLORREF fill = window.greyBlank ? RGB(0xC0, 0xC0, 0xC0) : ::GetSysColor(COLOR_WINDOW);
    const auto bytes = PlaceholderWmf(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), fill);
    if (!CreateWmfWithRepair(image, bytes)) ThrowError(BlankPictureFailed);
    image.flags |= image_state::BlankPicture;
}

void LoadTransferBlock(ImageContent& image, const PictureWindow& window, Bytes block) {
    const auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    if (!info) ThrowError(codes::UnknownFormat);
    // The format the block claims is only a starting point; DecodeFromMemory checks it against the
    // bytes.
    if (info->format != NoFormat) SelectImageFormat(image, FormatKey::BuiltIn(info->format));
    else SetImageFormat(image, {});
    if (!info->fileName.empty()) {
        image.fileName = info->fileName;
        const bool exists = FileIsReadable(info->fileName.c_str());
        // Name and flag are updated before the throw, so the record still tells which file was
        // missing. A file name wins over bytes in the same block.
        if (exists) image.flags |= image_state::FileExists;
        else image.flags &= ~image_state::FileExists;
        if (!exists) ThrowError(codes::NoImageData);
        ByteBlock file;
        ReadWholeFile(image, file);
        DecodeFromMemory(image, file.bytes());
    } else if (!info->data.empty()) {
        DecodeFromMemory(image, info->data);
    } else {
        BlankPicture(image, window);
        // BlankPicture sets only the vector key; the image key follows here.
        SelectImageFormat(image, FormatKey::BuiltIn(FormatWmf));
    }
}

std::uint32_t DeferredLoad(ImageContent& image, const PictureWindow& window) {
    if (image.flags & image_state::GeometryGiven) return 0;
    if (image.fileName.empty() && !image.pending.data) return HoldsImage(image) ? 0 : NothingLoaded;
    // Cleared so that the test after loading sees only an analysis made by this call.
    image.flags &= ~image_state::WmfAnalysed;
    if (image.pending.data) {
        const std::uint32_t format = image.imageKey.format;
        // Pending bytes are realised only under a WMF or EMF image key; with another key they stay
        // pending.
        const bool realised = (format == FormatWmf && RealisePendingWmf(image, window)) ||
                              (format == FormatEmf && RealisePendingEmf(image));
        if (realised) {
            image.pending = {};
            return 0;
        }
        // Bytes that could not be realised are moved into the file buffer, so the record no longer
        // depends on the caller's memory.
        if (image.pending.data && !(image.flags & image_state::PendingInFileBuffer)) {
            const PendingData pending = image.pending;
            image.fileBuffer.Assign(pending.size, pending.data);
            image.pending = {image.fileBuffer.data(), image.fileBuffer.size()};
            image.flags |= image_state::PendingInFileBuffer;
        }
    }
    const std::uint32_t result = LoadFileByName(image) ? 0 : NothingLoaded;
    if (image.vector.sourceKey.format == FormatWmf && (image.flags & image_state::WmfAnalysed))
        AnalyseWmf(image);
    return result;
}

bool LoadFileByName(ImageContent& image) {
    // Bytes already held win over the named file, which is then not read.
    if (!image.raster.encoded.empty()) {
        DecodeEncodedBytes(image);
        return true;
    }
    if (image.fileName.empty()) {
        // Without a name, a filled file buffer is reported as nothing loaded; having neither is an
        // error.
        if (!image.fileBuffer.empty()) return false;
        ThrowError(codes::NoImageData);
    }
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(image.fileName.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameW returns 0 on failure and the required size when the buffer is too short. In
    // both cases the name stays as given.
    if (length == 0 || length >= MAX_PATH || !FileIsReadable(full)) {
        image.flags &= ~image_state::FileExists;
    } else {
        image.fileName = full;
        image.flags |= image_state::FileExists;
    }
    // Named vector files are not read here; the path and the flag have been updated all the same.
    if (IsVectorFormat(image.imageKey.format)) return false;
    ResetRasterPart(image.raster);
    try {
        if (image.fileName.empty()) ThrowError(NoFileName);
        ReadWholeFile(image, image.raster.encoded);
        image.raster.encodedKey = image.imageKey;
        DecodeEncodedBytes(image);
    } catch (...) {
        // A failed read or decode empties the whole record, file name included, before the error
        // goes on to the caller.
        EmptyImage(image);
        throw;
    }
    return true;
}

} // namespace wk::qzic
