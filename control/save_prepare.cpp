// Prepare and copy-out: which of embed and reference, which format, which resolution; then the
// embed or reference operation.
#include "base/exception.h"
#include "base/error_codes.h"
#include "control/image_control.h"
#include "win/resources/readable_span.h"
#include "control/save_work.h"
#include "image/active_code_page.h"
#include "image/picture_transfer.h"
#include "image/format_table.h"
#include "image/load_pipeline.h"
#include "image/save_codec.h"

#include <cstring>
#include <span>

namespace wk::qzic {

namespace {

bool KeepsOwnBytes(std::uint32_t format) noexcept {
    return format == FormatWmf || format == FormatEmf || format == FormatSvg;
}

// Keeps one of embed and reference when the host asked for both.
void ResolveForm(const ImageControl& control, SaveWork& work) {
    DWORD& flags = work.request.flags;
    if ((flags & (IC_SAVE_EMBED | IC_SAVE_REFERENCE)) != (IC_SAVE_EMBED | IC_SAVE_REFERENCE)) return;
    if (flags & IC_SAVE_TRANSFER_PNG) flags &= ~IC_SAVE_REFERENCE;
    else if ((work.hasReferenceFile && (flags & IC_SAVE_NAME_HAS_EXT)) ||
             (!control.image.fileName().empty() && !(flags & IC_SAVE_DISPLAYED) && work.cropMode != 1))
        flags &= ~IC_SAVE_EMBED;
    else flags &= ~IC_SAVE_REFERENCE;
}

// What an export number writes: the metafile writers at their numbers, an encoder otherwise.
SaveTarget TargetOfExportNumber(std::uint32_t exportNumber) noexcept {
    if (exportNumber == IC_FORMAT_WMF) return {SaveTarget::Kind::Wmf, exportNumber};
    if (exportNumber == IC_FORMAT_EMF) return {SaveTarget::Kind::Emf, exportNumber};
    return {SaveTarget::Kind::Raster, exportNumber};
}

// The first format of a mask by priority; a mask with none keeps the picture's own bytes.
SaveTarget PickFrom(std::uint32_t mask) noexcept {
    const std::uint32_t format = FormatFromBits(mask);
    if (format == NoFormat) return {SaveTarget::Kind::OwnBytes, 0};
    if (format == FormatSvg) return {SaveTarget::Kind::OwnSvg, 0};
    return TargetOfExportNumber(ExportNumberOf(format));
}

SaveTarget ChooseTarget(const ImageControl& control, SaveWork& work) {
    const ICSaveRequest& request = work.request;
    if (request.flags & IC_SAVE_TRANSFER_PNG) return TargetOfExportNumber(IC_FORMAT_PNG);
    if (request.flags & IC_SAVE_ALL_PAGES) return TargetOfExportNumber(IC_FORMAT_TIFF);
    work.replaceExtension = false;
    std::uint32_t requested = request.format;
    std::uint32_t format = control.image.imageKey().format;
    if (requested != 0) {
        if ((format == FormatEmf || format == FormatSvg) && requested == IC_FORMAT_SVG) {
            format = FormatSvg;
            requested = 0;
        } else {
            format = FormatOfExportNumber(requested);
        }
    }
    const std::uint32_t bit = FormatBitOf(format);
    if (bit == FormatBitOf(FormatSvg) || (bit & request.allowedMask)) return PickFrom(bit);
    if (requested == IC_FORMAT_SVG) return PickFrom(request.fallbackMask);
    if (request.allowedMask != 0) {
        work.replaceExtension = true;
        if (request.fallbackMask != 0) return PickFrom(request.fallbackMask);
        const bool wmf = (request.flags & (IC_SAVE_TRANSFER_PNG | IC_SAVE_EMBED)) || control.image.fileName().empty();
        return PickFrom(FormatBitOf(wmf ? FormatWmf : FormatBmp));
    }
    if (requested != 0) return TargetOfExportNumber(requested);
    return PickFrom(FormatBitOf(control.image.imageKey().format));
}

void SetSaveCodec(ImageControl& control, SaveWork& work) {
    ImageContent& image = control.image;
    const SaveTarget& output = work.output;
    if (output.KeepsOwnEncoding()) {
        // SVG text made from an EMF is described as SVG, so that its file and block say so.
        const bool svgText = output.kind == SaveTarget::Kind::OwnSvg && work.request.format == IC_FORMAT_SVG &&
                             image.currentCodec().key.format != FormatSvg;
        KeepOwnEncoding(image, svgText ? SvgEncoderDescriptor(0) : image.currentCodec());
        work.keepEncoding = true;
        // A raster picture kept in its own bytes cannot be cut or scaled.
        if (!KeepsOwnBytes(image.saveCodec().key.format) && (work.cropMode != 0 || work.Flag(IC_SAVE_DISPLAYED)))
            ThrowError(codes::KeptEncodingResized);
        return;
    }
    if (SelectSaveCodec(image, output.exportNumber) == 0) ThrowError(codes::NoEncoder);
    if (image.saveCodec().key == image.imageKey()) work.keepEncoding = true;
}

std::int32_t OutputResolution(const ImageControl& control, const SaveWork& work) {
    const ImageContent& image = control.image;
    const std::int32_t asked = work.request.resolution;
    const std::int32_t fallback = work.request.defaultResolution;
    if (asked != 0 || fallback == 0) return asked;
    if (!image.raster().encoded.empty() || !image.HasVectorData()) return image.raster().resolution == 0 ? fallback : 0;
    const MetafileRect& bounds = image.vector().bounds;
    const MetafileAnalysis& analysis = image.analysis();
    // A WMF that is one bitmap at its own size keeps the bitmap's resolution.
    if (image.vector().sourceKey.format == FormatWmf && image.vector().unitsPerInch < fallback &&
        (analysis.kind & SingleBitmapWmf) && analysis.bitmapWidth == bounds.right - bounds.left &&
        analysis.bitmapHeight == bounds.bottom - bounds.top)
        return 0;
    return fallback;
}

bool ChooseReference(const ImageControl& control, const SaveWork& work) {
    const std::uint32_t flags = work.request.flags;
    const bool named = !control.image.fileName().empty();
    if (!(flags & (IC_SAVE_EMBED | IC_SAVE_REFERENCE | IC_SAVE_TRANSFER_PNG)) &&
        (work.keepEncoding ? named : work.hasReferenceFile))
        return true;
    if (!HoldsImage(control.image) && !(flags & IC_SAVE_RAW_BYTES) && named) return true;
    if (flags & (IC_SAVE_EMBED | IC_SAVE_TRANSFER_PNG)) return false;
    if (work.keepEncoding && named) return true;
    if (work.hasReferenceFile && (flags & (IC_SAVE_NAME_HAS_EXT | IC_SAVE_REFERENCE))) return true;
    return false;
}

TransferVersion VersionOf(const SaveWork& work) noexcept {
    return work.Flag(IC_SAVE_VERSION_120) ? TransferVersion::NoItems : TransferVersion::WithItems;
}

// A prepared result matches the request when it was made in the same format.
bool SameFormat(const CodecInfo& prepared, const CodecInfo& requested) noexcept {
    return prepared.container == requested.container && prepared.key.format == requested.key.format;
}

// The host's buffer: `length` holds its capacity, 0 meaning the size prepared.
std::span<std::uint8_t> HostBuffer(SaveWork& work, std::uint64_t size) {
    std::uint64_t capacity = work.request.length;
    if (capacity == 0) capacity = size;
    if (capacity < size) ThrowError(codes::BufferTooSmall);
    auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(work.request.buffer));
    // Only the bytes delivered are written, and only where the host's memory takes them.
    if (WritableSpan(buffer) < size) ThrowError(codes::BufferTooSmall);
    work.request.length = static_cast<DWORD>(capacity);
    return {buffer, static_cast<std::size_t>(size)};
}

void CopyOutBlock(const ImageControl& control, SaveWork& work) {
    const TransferContent content = ContentOf(control.transfer);
    const std::uint64_t size = MeasureTransferBlock(content, VersionOf(work), ActiveCodePage());
    if (size == 0) ThrowError(codes::SaveRequestFailure);
    const auto buffer = HostBuffer(work, size);
    if (WriteTransferBlock(content, buffer, VersionOf(work), ActiveCodePage()) != size) ThrowError(codes::SaveRequestFailure);
}

void ReportPreparedSize(ImageControl& control, SaveWork& work) {
    TransferRecord& record = control.transfer;
    // The group is part of the measured content, so it has to be built before the size is taken.
    // That size tells the host how large a buffer the copy-out needs.
    if (work.Flag(IC_SAVE_TRANSFER_PNG)) record.group = BuildTransferGroup(control.image, record.fileName, record.codec);
    work.request.length =
        static_cast<DWORD>(MeasureTransferBlock(ContentOf(record), VersionOf(work), ActiveCodePage()));
}

void Embed(ImageControl& control, SaveWork& work) {
    TransferRecord& record = control.transfer;
    if (work.destination == SaveDestination::CopyOut) {
        if (record.encoded.empty() || !SameFormat(record.codec, control.image.saveCodec()))
            ThrowError(codes::NoPreparedBytes);
        if (work.Flag(IC_SAVE_RAW_BYTES)) {
            const auto buffer = HostBuffer(work, record.encoded.size());
            std::memcpy(buffer.data(), record.encoded.data(), buffer.size());
        } else {
            CopyOutBlock(control, work);
        }
        return;
    }
    if (!HoldsImage(control.image)) {
        BlankPicture(control.image, PictureWindowOf(control), work.request.resolution);
        work.resolution = 0;
    }
    EncodeForSave(control, work);
    if (record.encoded.empty()) ThrowError(codes::SaveRequestFailure);
    if (work.Flag(IC_SAVE_RAW_BYTES)) work.request.length = static_cast<DWORD>(record.encoded.size());
    else ReportPreparedSize(control, work);
}

void Reference(ImageControl& control, SaveWork& work) {
    TransferRecord& record = control.transfer;
    ImageContent& image = control.image;
    if (work.destination == SaveDestination::CopyOut) {
        if (record.fileName.empty() || !SameFormat(record.codec, image.saveCodec()))
            ThrowError(codes::NoPreparedReference);
        CopyOutBlock(control, work);
        return;
    }
    const bool named = !image.fileName().empty();
    if (!HoldsImage(control.image)) {
        const std::uint32_t own = IsBuiltInFormat(image.imageKey().format) ? image.imageKey().format : 0;
        const bool sameFile = own == image.saveCodec().key.format && own == image.saveCodec().key.position && named;
        if (!sameFile) {
            BlankPicture(control.image, PictureWindowOf(control), work.request.resolution);
            work.resolution = 0;
        }
    }
    if (named && work.keepEncoding && !work.cropRaster && !work.Flag(IC_SAVE_NAME_HAS_EXT) &&
        !work.Flag(IC_SAVE_DISPLAYED)) {
        record.fileName = image.fileName();
        record.codec = image.saveCodec();
        record.ownBytes = work.output.kind == SaveTarget::Kind::OwnBytes;
    } else {
        if (!HoldsImage(control.image)) {
            BlankPicture(control.image, PictureWindowOf(control), work.request.resolution);
            work.resolution = 0;
        }
        work.writeReferenceFile = true;
        EncodeForSave(control, work);
    }
    ReportPreparedSize(control, work);
}

} // namespace

void PrepareOrCopyOut(ImageControl& control, SaveWork& work) {
    ResolveForm(control, work);
    work.output = ChooseTarget(control, work);
    SetSaveCodec(control, work);
    if (work.cropMode == 1 && !KeepsOwnBytes(control.image.saveCodec().key.format)) work.cropRaster = true;
    work.resolution = OutputResolution(control, work);
    if (ChooseReference(control, work)) Reference(control, work);
    else Embed(control, work);
}

} // namespace wk::qzic
