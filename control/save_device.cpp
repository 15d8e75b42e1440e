// The device-context destination of a save: the picture recorded into the host's metafile,
// every bitmap between the begin and end comments that carry the requested quality.
#include "base/exception.h"
#include "base/error_codes.h"
#include "control/image_control.h"
#include "control/paint_comments.h"
#include "control/paint_device.h"
#include "control/paint_image.h"
#include "control/paint_request.h"
#include "control/paint_vector.h"
#include "win/resources/dc_scopes.h"
#include "control/save_work.h"
#include "image/content_metafile.h"
#include "image/decoded_bitmap.h"
#include "win/metafile/gdi_playback.h"
#include "win/raster/dib.h"
#include "base/mul_div.h"
#include "formats/raster/resolution.h"
#include "image/format_key.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace wk::qzic {

namespace {

constexpr std::int32_t TwipsPerInch = 1440;
constexpr std::int32_t PlaceholderResolution = 1;

SIZE TargetSize(const SaveWork& work) noexcept {
    return {work.target.right - work.target.left, work.target.bottom - work.target.top};
}

// The request carries the device context as an integer, which is widened to pointer size before it
// becomes a handle.
void RecordInto(const SaveWork& work, HBITMAP bitmap, const RECT& rect) {
    RecordBitmap(reinterpret_cast<HDC>(static_cast<std::uintptr_t>(work.request.dc)), bitmap, rect,
                 work.jpegRequested, static_cast<std::int32_t>(work.quality));
}

HDC TargetOf(const SaveWork& work) noexcept { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(work.request.dc)); }

// A metafile picture played into the target, between the playback comments.
bool PlayVector(ImageControl& control, SaveWork& work) {
    // False means that nothing was recorded, and SaveToDevice then falls back to VectorAsBitmap.
    ImageContent& image = control.image;
    const HDC dc = TargetOf(work);
    const RECT& rect = work.target;
    const std::uint32_t kind = image.vector().vectorKey.format;
    if (kind == FormatWmf && image.vector().wmf) {
        // A WMF that is just one bitmap is recorded as that bitmap, without playback comments. If
        // this does not succeed, the normal playback follows.
        if ((image.analysis().kind & SingleBitmapWmf) && DrawSingleBitmap(image, dc, rect)) return true;
        WriteComment(dc, CommentType::BeginPlayback, rect);
        // An enhanced target gets the WMF converted to an EMF, which PlayEnhMetaFile fits to the
        // rectangle.
        if (work.enhancedTarget) {
            const UniqueEnhMetafile emf = WmfToEmf(image, image.vector().wmf.get(), control.window);
            if (emf) ::PlayEnhMetaFile(dc, emf.get(), &rect);
        } else {
            // DrawWmf receives a size but no position, so the viewport origin is moved to the
            // target's corner and restored afterwards.
            const SavedDCState saved(dc);
            ::SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
            DrawWmf(image.vector().wmf.get(), dc, image.vector().bounds, TargetSize(work));
        }
        WriteComment(dc, CommentType::EndPlayback);
        return true;
    }
    // An EMF is played only into an enhanced metafile; for a WMF target it falls through and
    // becomes a bitmap.
    if (kind == FormatEmf && image.vector().emf && work.enhancedTarget) {
        WriteComment(dc, CommentType::BeginPlayback, rect);
        ::PlayEnhMetaFile(dc, image.vector().emf.get(), &rect);
        WriteComment(dc, CommentType::EndPlayback);
        return true;
    }
    return false;
}

// Any other vector picture as a bitmap of the target's size at the output resolution.
void VectorAsBitmap(ImageControl& control, SaveWork& work) {
    const VectorPart& vector = control.image.vector();
    // The requested resolution wins, then the request's default, then the picture's own units per
    // inch.
    std::int32_t resolution = work.request.resolution ? work.request.resolution : work.request.defaultResolution;
    if (resolution == 0) resolution = vector.unitsPerInch;
    SIZE size{vector.bounds.right - vector.bounds.left, vector.bounds.bottom - vector.bounds.top};
    if (resolution > 0) {
        const SIZE target = TargetSize(work);
        // The target is measured in twips here, so 2880 twips at 300 dpi become 600 pixels.
        size = {raster::MulDiv(target.cx, resolution, TwipsPerInch), raster::MulDiv(target.cy, resolution, TwipsPerInch)};
    }
    if (size.cx <= 0 || size.cy <= 0) return;
    // The area limit holds for every picture on this path, the side limit only for those with EMF+
    // content.
    const VectorLimits limits{(control.image.flags() & image_state::HasEmfPlus) != 0, true};
    const UniqueBitmap bitmap = RenderVector(control.window, VectorSourceOf(vector), size, resolution, limits);
    if (!bitmap) ThrowError(codes::NoBitmap);
    // RenderVector may have made the bitmap smaller than asked. It is still recorded over the
    // whole target, so only detail is lost, not extent.
    RecordInto(work, bitmap.get(), work.target);
}

// The colon counts as a separator too, so "c:x.png" gives "x.png". A path that ends in a separator
// gives an empty name, and the placeholder then has no text.
std::wstring_view LastComponent(std::wstring_view path) noexcept {
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// The stand-in a host asks for with resolution 1: a grey field with the file's name.
void RasterPlaceholder(ImageControl& control, SaveWork& work) {
    const HDC dc = TargetOf(work);
    const RECT& rect = work.target;
    WriteComment(dc, CommentType::BeginPicture, rect, work.jpegRequested, static_cast<std::int32_t>(work.quality));
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    const std::wstring_view name = LastComponent(control.image.fileName());
    if (!name.empty()) {
        HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
        if (!stock) stock = ::GetStockObject(ANSI_VAR_FONT);
        LOGFONTW font{};
        ::GetObjectW(stock, sizeof font, &font);
        // The font grows with the control's zoom: 200 logical units at 100 %.
        font.lfHeight = 2 * control.zoom;
        const UniqueFont created(::CreateFontIndirectW(&font));
        // Declared after the font so that it is destroyed first: the font is out of the device
        // context before it is deleted. If no font could be created, the stock font is used.
        const SelectedObject selected(dc, created ? created.get() : stock);
        ::ExtTextOutW(dc, rect.left + 10, rect.top + 10, ETO_CLIPPED, &rect, name.data(),
                      static_cast<UINT>(name.size()), nullptr);
    }
    // Closes the begin comment above and must be written on the path without a name as well.
    WriteComment(dc, CommentType::EndPicture);
}

void RasterIntoTarget(ImageControl& control, SaveWork& work) {
    const RasterPart& raster = control.image.raster();
    // The optional lets the decoding sit inside the try block while its result lives on to the end
    // of the function, because the bitmap taken from it is only borrowed.
    std::optional<DecodedBitmapUse> decoded;
    try {
        decoded.emplace(control.image, DecodedKeep::ThisUse);
    } catch (const wk::exception&) {
        ThrowError(codes::NoBitmap);
    }
    auto bitmap = decoded->get();
    if (!bitmap) ThrowError(codes::NoBitmap);
    // Like the crop result below, this owner is declared at function level because the plain
    // bitmap handle may point at it until RecordInto has run.
    UniqueBitmap reduced;
    const std::int32_t resolution = work.request.resolution;
    // The resolution is only ever lowered: with 150 requested, a 300 dpi raster is reduced and a
    // 96 dpi one is kept. When resampling yields no bitmap, the full one is recorded.
    if (resolution > 0 && static_cast<std::uint32_t>(resolution) < raster.resolution) {
        PixelSize size{raster.width, raster.height};
        ReduceToResolution(size, static_cast<std::int32_t>(raster.resolution), resolution);
        reduced = ResampleBitmap(bitmap, size.width, size.height);
        if (reduced) bitmap = reduced.get();
    }
    RECT rect = work.target;
    CroppedBitmap cropped;
    if (work.cropMode == 1) {
        // Cropping works on the bitmap as already reduced. The rectangle shrinks to the visible
        // part along with it; otherwise the remaining piece would be stretched over the whole
        // target.
        cropped = CropBitmap(work.crop, bitmap);
        if (cropped.bitmap) {
            bitmap = cropped.bitmap.get();
            rect = {cropped.visibleRect.left, cropped.visibleRect.top, cropped.visibleRect.right,
                    cropped.visibleRect.bottom};
        }
    }
    RecordInto(work, bitmap, rect);
}

} // namespace

void SaveToDevice(ImageControl& control, SaveWork& work) {
    if (!work.crop.hasTarget) ThrowError(codes::NoMetafileTarget);
    // This crop mode records nothing and counts as success, so the kind of target is not even
    // checked.
    if (work.cropMode == 2) return;
    const HDC dc = TargetOf(work);
    const DWORD kind = ::GetObjectType(dc);
    if (kind != OBJ_METADC && kind != OBJ_ENHMETADC) ThrowError(codes::NoMetafileTarget);
    // The helpers read these two fields from the work record, so they must be set before any of
    // them is called.
    work.enhancedTarget = kind == OBJ_ENHMETADC;
    work.jpegRequested = work.request.format == IC_FORMAT_JPEG;

    ImageContent& image = control.image;
    // Encoded raster bytes take precedence, and vector data is used only without them. A picture
    // with neither goes to RenderToDevice at the end.
    if (image.raster().encoded.empty() && image.HasVectorData()) {
        if (!PlayVector(control, work)) VectorAsBitmap(control, work);
        return;
    }
    if (!image.raster().encoded.empty()) {
        if (work.request.resolution == PlaceholderResolution) RasterPlaceholder(control, work);
        else RasterIntoTarget(control, work);
        return;
    }
    DrawRequest request;
    request.targetDC = dc;
    request.targetKind = static_cast<std::int32_t>(kind);
    request.targetRect = work.target;
    request.zoom = 100;
    request.resolutionLimit = work.request.defaultResolution;
    request.quality = static_cast<std::int32_t>(work.quality);
    // The quality is also the value for the comments, and the variant flag marks a JPEG request.
    request.commentValue = request.quality;
    if (work.jpegRequested) request.flags |= request_flag::CommentVariant;
    RenderToDevice(control, request);
}

} // namespace wk::qzic
