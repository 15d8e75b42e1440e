// Encoding for a save: the picture's own bytes where they serve, the metafile writers, the SVG
// generator, or the imaging-component encoder over the decoded bitmap or a rendering.
#include "base/exception.h"
#include "base/error_codes.h"
#include "control/image_control.h"
#include "control/layout_messages.h"
#include "control/paint_vector.h"
#include "win/resources/files.h"
#include "control/save_work.h"
#include "image/content_metafile.h"
#include "image/decoded_bitmap.h"
#include "win/metafile/gdi_bits.h"
#include "win/metafile/gdi_conversion.h"
#include "win/raster/dib.h"
#include "base/mul_div.h"
#include "formats/raster/resolution.h"
#include "win/svg/svg_generator.h"
#include "image/format_table.h"
#include "image/pages.h"
#include "image/pixel_format_table.h"
#include "image/wic_encode.h"

#include <shlwapi.h>

#include <algorithm>

namespace wk::qzic {

namespace {

using Kind = SaveTarget::Kind;
constexpr std::int32_t Supersampling = 4;

// The size the picture shows at: the scale percentages and the zoom, but never enlarged.
PixelSize DisplayedSize(ImageControl& control, PixelSize size) {
    const SIZE scale = DisplayScale(control);
    const std::int32_t percentX = scale.cx != 0 ? scale.cx : 100;
    const std::int32_t percentY = scale.cy != 0 ? scale.cy : 100;
    const std::int32_t zoom = control.zoom;
    const PixelSize shown{std::max(1, raster::MulDiv(percentX * size.width, zoom, 10000)),
                          std::max(1, raster::MulDiv(percentY * size.height, zoom, 10000))};
    if (shown == size) return size;
    if (std::int64_t{shown.width} * shown.height > std::int64_t{size.width} * size.height) {
        if (percentX == percentY) return size;
        if (percentX > percentY) return {raster::MulDiv(size.width, percentX, percentY), size.height};
        return {size.width, raster::MulDiv(size.height, percentY, percentX)};
    }
    return shown;
}

EncodeSettings SettingsFor(const SaveWork& work) noexcept {
    EncodeSettings settings;
    settings.quality = work.quality;
    // The settings hold only a pointer to the crop, so `work` must live until the encoder has run.
    if (work.cropRaster) settings.crop = &work.crop;
    return settings;
}

// Every page into one TIFF, each at its own size and resolution. A TIFF already is that file.
// The pages are shown one after the other and the page shown before is shown again at the end.
void EncodeEveryPage(ImageControl& control, const SaveWork& work, ByteBlock& out) {
    ImageContent& image = control.image;
    if (work.cropRaster || work.Flag(IC_SAVE_DISPLAYED) ||
        (work.resolution > 0 && static_cast<std::uint32_t>(work.resolution) < image.raster().resolution))
        ThrowError(codes::AllPagesResized);
    if (work.keepEncoding) {
        out.Assign(image.raster().encoded);
        return;
    }
    const std::uint32_t shown = image.raster().page;
    PageEncoder encoder(image.saveCodec(), work.quality);
    // Every page is written whole: measured without a layout, the own TIFF decoder's trial decode
    // is the decoded bitmap the encoder takes. The page shown again is measured for the window.
    const PictureWindow whole;
    try {
        for (std::uint32_t page = 0; page < PageCount(image); ++page) {
            SelectPage(image, whole, page);
            const DecodedBitmapUse pixels(image, DecodedKeep::ThisUse);
            encoder.Add(pixels.get(), image.raster().resolution, image.raster().pixelFormatIndex);
        }
    } catch (...) {
        try {
            SelectPage(image, PictureWindowOf(control), shown);
        } catch (...) {
            // The failure of the page being written is the one to report.
        }
        throw;
    }
    SelectPage(image, PictureWindowOf(control), shown);
    encoder.Finish(out);
}

void EncodeRasterPicture(ImageControl& control, const SaveWork& work, ByteBlock& out) {
    ImageContent& image = control.image;
    const RasterPart& raster = image.raster();
    const Kind kind = work.output.kind;
    if (work.Flag(IC_SAVE_ALL_PAGES)) return EncodeEveryPage(control, work, out);
    if (work.output.IsMetafile()) {
        // Recorded from the decoded bitmap without turning the picture itself into a metafile.
        const RecordedMetafile recorded =
            RecordRasterAsMetafile(image, kind == Kind::Wmf ? MetafileKindWmf : MetafileKindEmf);
        if (kind == Kind::Wmf)
            PlaceableWmfInto(recorded.wmf.get(), {0, 0, raster.width, raster.height},
                             static_cast<std::int32_t>(raster.resolution), out);
        else
            EmfBitsInto(recorded.emf.get(), out);
        return;
    }
    if (kind == Kind::OwnBytes) {
        out.Assign(raster.encoded);
        return;
    }
    PixelSize size{raster.width, raster.height};
    if (work.Flag(IC_SAVE_DISPLAYED)) size = DisplayedSize(control, size);
    const auto current = static_cast<std::int32_t>(raster.resolution);
    std::int32_t resolution = current;
    if (work.resolution > 0 && work.resolution < current) resolution = ReduceToResolution(size, current, work.resolution);
    const bool resized = size != PixelSize{raster.width, raster.height};
    if (!resized && resolution == current && !work.cropRaster && work.keepEncoding) {
        out.Assign(raster.encoded);
        return;
    }
    const DecodedBitmapUse pixels(control.image, DecodedKeep::ThisUse);
    UniqueBitmap scaled;
    if (resized) {
        scaled = ResampleBitmap(pixels.get(), size.width, size.height);
        if (!scaled) ThrowError(codes::NoBitmap);
    }
    const EncodeSettings settings = SettingsFor(work);
    EncodeRaster(image.saveCodec(), out, scaled ? scaled.get() : pixels.get(),
                 static_cast<std::uint32_t>(resolution), settings,
                 scaled ? pixel_row::Bgr24 : raster.pixelFormatIndex);
}

// The picture played into a bitmap of `size`: at four times that and reduced, or directly (an SVG
// document always, since its renderer anti-aliases by itself).
UniqueBitmap Rasterise(ImageControl& control, PixelSize size, std::int32_t resolution, bool direct) {
    const VectorSource source = VectorSourceOf(control.image.vector());
    const VectorLimits limits{(control.image.flags() & image_state::HasEmfPlus) != 0, true};
    if (!direct && SupersamplingOf(source.kind) > 1) {
        SIZE large{size.width * Supersampling, size.height * Supersampling};
        std::int32_t largeResolution = resolution * Supersampling;
        if (UniqueBitmap big = RenderVector(control.window, source, large, largeResolution, limits))
            if (UniqueBitmap reduced = ResampleBitmap(big.get(), size.width, size.height))
                return reduced;
    }
    SIZE exact{size.width, size.height};
    return RenderVector(control.window, source, exact, resolution, limits);
}

void EncodeVectorPicture(ImageControl& control, const SaveWork& work, ByteBlock& out) {
    ImageContent& image = control.image;
    const VectorPart& vector = image.vector();
    const std::uint32_t kind = vector.vectorKey.format;
    const Kind output = work.output.kind;
    const auto placeable = [&](HMETAFILE wmf) {
        if (!wmf) ThrowError(codes::NoEncoder);
        PlaceableWmfInto(wmf, vector.bounds, vector.unitsPerInch, out);
    };
    if (output == Kind::Wmf && (kind == FormatWmf || kind == FormatEmf)) {
        if (kind == FormatWmf) placeable(vector.wmf.get());
        else placeable(EmfToWmf(vector.emf.get()).get());
        return;
    }
    if (output == Kind::Emf && (kind == FormatWmf || kind == FormatEmf)) {
        UniqueEnhMetafile converted;
        if (kind == FormatWmf) converted = WmfToEmf(image, vector.wmf.get(), control.window);
        const auto emf = kind == FormatEmf ? vector.emf.get()
                                           : converted.get();
        if (!emf) ThrowError(codes::NoEncoder);
        EmfBitsInto(emf, out);
        return;
    }
    // An SVG document asked for in a raster format is drawn by the renderer; asked for as a
    // metafile or in its own format it is handed out as it came.
    const bool renderSvg = kind == FormatSvg && !work.output.IsMetafile();
    if (output == Kind::OwnBytes || output == Kind::OwnSvg || (vector.sourceKey.format == FormatSvg && !renderSvg)) {
        if (kind == FormatWmf) {
            placeable(vector.wmf.get());
        } else if (kind == FormatEmf) {
            if (work.request.format == IC_FORMAT_SVG) {
                // The file on disk is UTF-8; a block carries the generator's UTF-16 text.
                const auto text = GenerateSvgFromEmf(vector.source, static_cast<std::uint32_t>(control.instanceId), work.writeReferenceFile);
                if (text.empty()) ThrowError(codes::NoEncoder);
                out.Assign(text.size(), text.data());
            } else {
                EmfBitsInto(vector.emf.get(), out);
            }
        } else {
            if (vector.svg.empty()) ThrowError(codes::NoEncoder);
            out.Assign(vector.svg.size(), vector.svg.data());
        }
        return;
    }
    const MetafileRect& b = vector.bounds;
    PixelSize size{std::max(1, b.right - b.left), std::max(1, b.bottom - b.top)};
    if (work.Flag(IC_SAVE_DISPLAYED)) size = DisplayedSize(control, size);
    std::int32_t resolution = vector.unitsPerInch > 0 ? vector.unitsPerInch : 96;
    if (work.resolution > 0 && work.resolution < resolution)
        resolution = ReduceToResolution(size, resolution, work.resolution);
    const bool direct = (image.flags() & image_state::BlankPicture) && !work.Flag(IC_SAVE_DISPLAYED);
    const UniqueBitmap bitmap = Rasterise(control, size, resolution, direct);
    if (!bitmap) ThrowError(codes::NoBitmap);
    const EncodeSettings settings = SettingsFor(work);
    EncodeRaster(image.saveCodec(), out, bitmap.get(), static_cast<std::uint32_t>(resolution),
                 settings, pixel_row::Bgr24);
}

// directory + "\" + name, with the save codec's first extension added or put in place of the
// name's own.
std::wstring ReferencePath(const SaveWork& work, const CodecInfo& codec) {
    std::wstring path = work.directory;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += work.name;
    // The extension is expected to bring its own dot. For directory "C:\out", name "pic.bmp" and
    // extension ".png" the result is "C:\out\pic.png" when the extension is replaced,
    // "C:\out\pic.bmp.png" when it is added, and "C:\out\pic.bmp" when the host says the name has
    // one.
    const std::wstring extension = codec.extensions.empty() ? std::wstring() : codec.extensions.front();
    if (work.replaceExtension) {
        path.push_back(L'\0'); // PathRemoveExtensionW writes in place
        ::PathRemoveExtensionW(path.data());
        // The shell call ends the text at the dot, but the string keeps its old length; without
        // the cut the new extension would land behind the embedded null.
        path.resize(wcslen(path.c_str()));
        path += extension;
    } else if (!work.Flag(IC_SAVE_NAME_HAS_EXT)) {
        path += extension;
    }
    return path;
}

} // namespace

void EncodeForSave(ImageControl& control, SaveWork& work) {
    ImageContent& image = control.image;
    ByteBlock out;
    if (!image.raster().encoded.empty()) EncodeRasterPicture(control, work, out);
    else if (image.HasVectorData()) EncodeVectorPicture(control, work, out);
    if (out.empty()) ThrowError(codes::SaveRequestFailure);

    TransferRecord& record = control.transfer;
    record.codec = image.saveCodec();
    record.ownBytes = work.output.kind == Kind::OwnBytes;
    if (work.writeReferenceFile) {
        const std::wstring path = ReferencePath(work, image.saveCodec());
        WriteFileByName(out.data(), out.size(), path.c_str());
        record.fileName = path;
    } else {
        record.encoded = std::move(out);
    }
}

} // namespace wk::qzic
