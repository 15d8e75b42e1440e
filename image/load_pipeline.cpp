#include "image/load_pipeline.h"

#include "control/error_codes.h"
#include "control/exception.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "control/resources/files.h"
#include "exchange/active_code_page.h"
#include "exchange/transfer_block.h"
#include "formats/metafile/content_metafile.h"
#include "formats/metafile/le_bytes.h"
#include "formats/metafile/wmf_builders.h"
#include "formats/metafile/wmf_header.h"
#include "formats/raster/mul_div.h"
#include "formats/svg/svg_content.h"
#include "formats/tiff/tiff_dib.h"
#include "image/codec_lists.h"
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
bool TryOwnTiff(ImageControl& control) {
    RasterPart& raster = control.image.raster;
    std::uint32_t size[2] = {};
    std::uint32_t dpi = 0;
    if (GetTiffImageInfo(raster.encoded.data(), raster.encoded.size(), size, &dpi) != 0) return false;
    UniqueGdiObject trial;
    std::int32_t width = 0, height = 0;
    std::uint32_t resolution = 0;
    TiffBitmapFields fields{trial, width, height, resolution};
    if (DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size()) != 0) return false;
    raster.decoded = std::move(trial);
    raster.width = static_cast<std::int32_t>(size[0]);
    raster.height = static_cast<std::int32_t>(size[1]);
    raster.resolution = dpi;
    raster.pixelFormatIndex = OwnTiffPixelFormatIndex;
    raster.pixelFormat = GUID_WICPixelFormat24bppBGR;
    raster.frameCount = 1;
    SetImageFormat(control, FormatKey::BuiltIn(FormatTiff));
    control.stateFlags |= image_state::OwnTiffDecoded;
    return true;
}

// Measures the encoded bytes: by the TIFF decoder for TIFF, else through the imaging component.
void MeasureEncoded(ImageControl& control) {
    ImageContent& image = control.image;
    control.stateFlags &= ~image_state::OwnTiffDecoded;
    if (image.imageKey.format == FormatTiff && TryOwnTiff(control)) return;
    const Bytes encoded = image.raster.encoded.bytes();
    if (image.imageKey.format == FormatPng && !MatchesFormat(FormatPng, encoded))
        SelectImageFormat(control, DetectFormat(encoded));
    ReadFrameProperties(control, encoded.data(), encoded.size());
    SetImageFormat(control, image.imageKey);
}

void StoreAsSvg(ImageControl& control, Bytes data) { SetSvg(control, data.data(), data.size()); }

// A metafile-picture header (signature, 1, 3 = CF_METAFILEPICT, ..., mapping mode and extents)
// in front of WMF bits.
bool IsPictWrapper(Bytes d) {
    if (d.size() <= WrapperSize) return false;
    const LeBytes le(d);
    const std::uint16_t signature = *le.U16(0);
    return (signature == PictWrapperSignatures[0] || signature == PictWrapperSignatures[1]) && *le.U16(2) == 1 &&
           *le.U16(4) == 3;
}

void SetPending(ImageControl& control, Bytes data, std::uint32_t kindFlag) {
    ImageContent& image = control.image;
    image.pending = {data.data(), data.size()};
    control.stateFlags |= kindFlag;
    if (image.fileBuffer.data() && data.data() >= image.fileBuffer.data() &&
        data.data() < image.fileBuffer.data() + image.fileBuffer.size())
        control.stateFlags |= image_state::PendingInFileBuffer;
}

void ReadWholeFile(ImageControl& control, ByteBlock& into) { ReadFileByName(control.image.fileName.c_str(), into); }

} // namespace

void DecodeFromMemory(ImageControl& control, Bytes data) {
    if (data.empty() || !data.data()) return;
    ImageContent& image = control.image;
    if (!image.imageKey.IsNone() && !MatchesFormat(image.imageKey.format, data)) SetImageFormat(control, {});
    if (image.imageKey.IsNone()) {
        const FormatKey detected = DetectFormat(data);
        if (detected.IsNone()) ThrowError(codes::UnknownFormat);
        SelectImageFormat(control, detected);
        if (image.imageKey.IsNone()) ThrowError(codes::UnknownFormat);
    }
    switch (image.imageKey.format) {
    case FormatSvg: StoreAsSvg(control, data); break;
    case FormatWmf: {
        // The loader may mend the header (checksum, empty box): it gets a copy of its own.
        std::vector<std::uint8_t> copy(data.begin(), data.end());
        LoadWmfBytes(control, copy);
        break;
    }
    case FormatEmf: LoadEmfBytes(control, data); break;
    default:
        if (IsVectorFormat(image.imageKey.format)) ThrowError(UnknownVectorFormat);
        DecodeRaster(control, data);
        break;
    }
}

void DecodeRaster(ImageControl& control, Bytes data) {
    if (!SameBytes(data, control.image.raster.encoded)) StoreEncodedBytes(control, data.data(), data.size());
    MeasureEncoded(control);
}

void DecodeEncodedBytes(ImageControl& control) {
    MeasureEncoded(control);
    const RasterPart& raster = control.image.raster;
    const auto resolution = static_cast<std::int32_t>(raster.resolution);
    control.image.picture = {MappingAnisotropic, MulDiv(2540, raster.width, resolution),
                             MulDiv(2540, raster.height, resolution)};
}

void ProcessBlockData(ImageControl& control, Bytes data) {
    ImageContent& image = control.image;
    if (!data.data()) {
        if (image.fileBuffer.empty()) return;
        data = image.fileBuffer.bytes();
    }
    const std::size_t size = data.size();
    if (size > PlaceableHeaderSize && HasPlaceableKey(data)) {
        const PlaceableHeader header = ReadPlaceableHeader(data);
        image.vector.bounds = header.box;
        image.vector.unitsPerInch = header.unitsPerInch;
        const std::int32_t upi = header.unitsPerInch;
        image.picture = {MappingAnisotropic, MulDiv(2540, header.box.right - header.box.left, upi),
                         MulDiv(2540, header.box.bottom - header.box.top, upi)};
        SetPending(control, data.subspan(PlaceableHeaderSize), image_state::PendingPlaceableWmf);
        return;
    }
    if (IsPictWrapper(data)) {
        const LeBytes le(data);
        image.picture = {*le.I16(14), *le.I16(16), *le.I16(18)};
        SetPending(control, data.subspan(WrapperSize), image_state::PendingPictWmf);
        return;
    }
    StoreEncodedBytes(control, data.data(), data.size());
    if (image.imageKey.IsNone()) {
        SelectImageFormat(control, DetectFormat(data));
        if (image.imageKey.IsNone()) {
            ResetRasterPart(image.raster);
            return;
        }
    }
    try {
        DecodeEncodedBytes(control);
    } catch (...) {
        ResetRasterPart(image.raster);
        if (!IsVectorFormat(image.imageKey.format) && !IsVectorFormat(DetectFormat(data).format)) return;
        SetPending(control, data, 0);
    }
}

void BlankPicture(ImageControl& control) {
    ImageContent& image = control.image;
    ResetVectorPart(image.vector);
    const std::int32_t width = control.logicalRect.right - control.logicalRect.left;
    const std::int32_t height = control.logicalRect.bottom - control.logicalRect.top;
    image.vector.bounds = {0, 0, width, height};
    image.vector.vectorKey = FormatKey::BuiltIn(FormatWmf);
    std::int32_t upi = WindowResolution(control, LOGPIXELSX);
    if (upi <= 0) upi = 96;
    image.vector.unitsPerInch = upi;
    const auto toHundredthsMm = [&](std::int32_t v) { return upi == 2540 ? v : MulDiv(v, 2540, upi); };
    image.picture = {MappingAnisotropic, toHundredthsMm(width), toHundredthsMm(height)};
    const COLORREF fill = (control.styleFlags & style::Placeholder) ? RGB(0xC0, 0xC0, 0xC0) : ::GetSysColor(COLOR_WINDOW);
    const auto bytes = PlaceholderWmf(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), fill);
    if (!CreateWmfWithRepair(control, bytes)) ThrowError(BlankPictureFailed);
    control.stateFlags |= image_state::BlankPicture;
}

void LoadTransferBlock(ImageControl& control, Bytes block) {
    ImageContent& image = control.image;
    const auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    if (!info) ThrowError(codes::UnknownFormat);
    if (info->format != NoFormat) SelectImageFormat(control, FormatKey::BuiltIn(info->format));
    else SetImageFormat(control, {});
    if (!info->fileName.empty()) {
        image.fileName = info->fileName;
        const bool exists = FileIsReadable(info->fileName.c_str());
        if (exists) control.stateFlags |= image_state::FileExists;
        else control.stateFlags &= ~image_state::FileExists;
        if (!exists) ThrowError(codes::NoImageData);
        ByteBlock file;
        ReadWholeFile(control, file);
        DecodeFromMemory(control, file.bytes());
    } else if (!info->data.empty()) {
        DecodeFromMemory(control, info->data);
    } else {
        BlankPicture(control);
        SelectImageFormat(control, FormatKey::BuiltIn(FormatWmf));
    }
}

std::uint32_t DeferredLoad(ImageControl& control) {
    ImageContent& image = control.image;
    if (control.stateFlags & image_state::GeometryGiven) return 0;
    if (image.fileName.empty() && !image.pending.data) return HoldsImage(control) ? 0 : NothingLoaded;
    control.stateFlags &= ~image_state::WmfAnalysed;
    if (image.pending.data) {
        const std::uint32_t format = image.imageKey.format;
        const bool realised = (format == FormatWmf && RealisePendingWmf(control)) ||
                              (format == FormatEmf && RealisePendingEmf(control));
        if (realised) {
            image.pending = {};
            return 0;
        }
        if (image.pending.data && !(control.stateFlags & image_state::PendingInFileBuffer)) {
            const PendingData pending = image.pending;
            image.fileBuffer.Assign(pending.size, pending.data);
            image.pending = {image.fileBuffer.data(), image.fileBuffer.size()};
            control.stateFlags |= image_state::PendingInFileBuffer;
        }
    }
    const std::uint32_t result = LoadFileByName(control) ? 0 : NothingLoaded;
    if (image.vector.sourceKey.format == FormatWmf && (control.stateFlags & image_state::WmfAnalysed))
        AnalyseWmf(control);
    return result;
}

bool LoadFileByName(ImageControl& control) {
    ImageContent& image = control.image;
    if (!image.raster.encoded.empty()) {
        DecodeEncodedBytes(control);
        return true;
    }
    if (image.fileName.empty()) {
        if (!image.fileBuffer.empty()) return false;
        ThrowError(codes::NoImageData);
    }
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(image.fileName.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH || !FileIsReadable(full)) {
        control.stateFlags &= ~image_state::FileExists;
    } else {
        image.fileName = full;
        control.stateFlags |= image_state::FileExists;
    }
    if (IsVectorFormat(image.imageKey.format)) return false;
    ResetRasterPart(image.raster);
    try {
        if (image.fileName.empty()) ThrowError(NoFileName);
        ReadWholeFile(control, image.raster.encoded);
        image.raster.encodedKey = image.imageKey;
        DecodeEncodedBytes(control);
    } catch (...) {
        EmptyImage(control);
        throw;
    }
    return true;
}

} // namespace wk::qzic
