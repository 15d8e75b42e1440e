/*
 * Turns the control's picture into handles that a clipboard can own. RenderOffer picks the routine
 * for a requested format: encoded bytes are copied unchanged, for CF_DIB without the BMP file
 * header, while bitmaps and metafiles are copied, converted or drawn on demand. Encoded raster
 * bytes come first for the format number and for CF_BITMAP, whereas the metafile routines look at
 * vector data first. An empty result means the picture has no such form; failed allocations throw.
 */
#include "control/clipboard_render.h"

#include "control/clipboard_formats.h"
#include "base/error_codes.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "control/layout_size.h"
#include "control/paint_image.h"
#include "win/resources/dc_scopes.h"
#include "win/resources/allocation_seam.h"
#include "control/clipboard_block.h"
#include "image/content_metafile.h"
#include "image/decoded_bitmap.h"
#include "win/metafile/gdi_conversion.h"
#include "win/metafile/gdi_handles.h"
#include "image/format_key.h"

#include <cstring>
#include <new>
#include <span>

namespace wk::qzic {

namespace {

constexpr std::size_t BmpFileHeaderSize = 14;
constexpr std::uint64_t SmallestOfferedBmp = 26; // a BMP must be longer to be offered as CF_DIB
constexpr std::uint32_t PaintRequestBit = layout_flag::WindowDpi;
constexpr std::uint32_t ScaleBits = state::ScaleByPercent | state::FitToRect;

// A movable, shareable copy of `bytes`; nothing for none.
OwnedClipData ByteCopy(UINT format, std::span<const std::uint8_t> bytes) {
    // A movable block of zero bytes is created discarded and cannot be locked, so empty input
    // stops here. Format 0 is what a failed registration leaves.
    if (bytes.empty() || format == 0) return {};
    const HGLOBAL block = seam::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    if (!block) throw std::bad_alloc();
    // The block gets its owner before the lock is tried, so the throw below leaves no loose
    // handle. The exact byte count goes along because GlobalSize may round up.
    OwnedClipData data(format, block, bytes.size());
    void* at = ::GlobalLock(block);
    if (!at) throw std::bad_alloc();
    std::memcpy(at, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    return data;
}

bool HasEncoded(const ImageControl& control, std::uint32_t format) noexcept {
    const RasterPart& raster = control.image.raster();
    return !raster.encoded.empty() && raster.encodedKey.format == format;
}

// CF_DIB data is a BMP without its file header. A 26-byte BMP gives nothing, one of 27 bytes gives
// the last 13. The span points into the control's own bytes and must be copied before the picture
// changes.
std::span<const std::uint8_t> DibBytes(const ImageControl& control) noexcept {
    const RasterPart& raster = control.image.raster();
    if (!HasEncoded(control, FormatBmp) || raster.encoded.size() <= SmallestOfferedBmp) return {};
    return raster.encoded.bytes().subspan(BmpFileHeaderSize);
}

// The picture as a WMF for CF_METAFILEPICT, with the metafile picture that describes it: the
// vector picture's own, or that of the raster recorded for this offer.
struct WmfOffer {
    UniqueMetafile wmf;
    MetafilePicture picture;
};

WmfOffer MetafileOfPicture(ImageControl& control) {
    ImageContent& image = control.image;
    if (image.HasVectorData()) {
        if (image.vector().vectorKey.format == FormatWmf && image.vector().wmf) {
            // The return below reads image.picture(), so the analysis has to run first unless one
            // of these flags shows that it is not needed.
            if (!(image.flags() & (image_state::FromMetafilePict | image_state::WmfAnalysed))) AnalyseWmf(image);
            return {CopyWmf(image.vector().wmf.get()), image.picture()};
        }
        if (image.vector().vectorKey.format == FormatEmf && image.vector().emf)
            return {EmfToWmf(image.vector().emf.get()), image.picture()};
        return {};
    }
    if (image.raster().encoded.empty()) return {};
    RecordedMetafile recorded = RecordRasterAsMetafile(image, MetafileKindWmf);
    return {std::move(recorded.wmf), recorded.picture};
}

// extent × resolution / units per inch, rounded to nearest; 0 when it is not a usable side.
int DeviceSide(std::int64_t extent, std::int32_t resolution, std::int32_t unitsPerInch) noexcept {
    if (extent <= 0 || resolution <= 0) return 0;
    const std::int64_t side = (extent * resolution * 2 + unitsPerInch) / (std::int64_t{unitsPerInch} * 2);
    return side > 0x7FFFFFFF ? 0 : static_cast<int>(side);
}

} // namespace

std::uint32_t PictureClipFormat(const ImageControl& control) noexcept {
    const ImageContent& image = control.image;
    if (!image.raster().encoded.empty()) return image.raster().encodedKey.format;
    if (!image.vector().sourceKey.IsNone()) return image.vector().sourceKey.format;
    return image.vector().vectorKey.format;
}

UINT NativeOffer(const ImageControl& control) noexcept {
    const std::uint32_t format = PictureClipFormat(control);
    // The format number may come from the vector part's source key with no encoded raster bytes
    // behind it, so each case also checks that the bytes to be copied exist. WMF and EMF are left
    // to the general offers.
    switch (format) {
    case FormatBmp: return DibBytes(control).empty() ? 0 : CF_DIB;
    case FormatSvg: return control.image.vector().svg.empty() ? 0 : NativeClipboardFormat(FormatSvg);
    case FormatTiff:
    case FormatPng:
    case FormatJpeg:
    case FormatGif: return HasEncoded(control, format) ? NativeClipboardFormat(format) : 0;
    default: return 0;
    }
}

// Windows enumerates formats in the order they were placed, so a reader that takes the first one
// it knows gets the metafile kind listed first here.
GeneralOffers GeneralOfferOrder(std::uint32_t pictureFormat) noexcept {
    if (pictureFormat == FormatWmf) return {{CF_METAFILEPICT, CF_ENHMETAFILE, CF_BITMAP}};
    return {{CF_ENHMETAFILE, CF_METAFILEPICT, CF_BITMAP}};
}

OwnedClipData RenderICFormat(const ImageControl& control, std::uint32_t pictureFormat) {
    const UINT format = RegisteredId(RegisteredFormat::ICFormat);
    if (format == 0) return {};
    UniqueGlobal block = WriteICFormatBlock(control, pictureFormat);
    // Read before the call below, since release() gives up the handle and the evaluation order of
    // arguments is not fixed.
    const std::uint64_t size = ::GlobalSize(block.get());
    return OwnedClipData(format, block.release(), size);
}

OwnedClipData RenderBitmap(ImageControl& control) {
    ImageContent& image = control.image;
    WindowDC screen;
    if (!image.raster().encoded.empty()) {
        // Must stay alive until the BitBlt is done, as the handle is only borrowed from it.
        const DecodedBitmapUse pixels(image, DecodedKeep::ThisUse);
        const HBITMAP decoded = pixels.get();
        BITMAP record{};
        if (!decoded || ::GetObjectW(decoded, sizeof record, &record) != sizeof record) return {};
        const int height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
        screen.Acquire(control.window, codes::GraphicsObject);
        // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with that would lose its colours.
        UniqueBitmap bitmap = CreateCompatibleBitmapOrThrow(screen.get(), record.bmWidth, height, codes::GraphicsObject);
        const UniqueMemoryDC from = CreateCompatibleDCOrThrow(screen.get(), codes::GraphicsObject);
        const UniqueMemoryDC into = CreateCompatibleDCOrThrow(screen.get(), codes::GraphicsObject);
        {
            // The inner scope deselects both bitmaps before the new one is handed over; a
            // clipboard bitmap must not be selected into a DC.
            const SelectedObject source(from.get(), decoded);
            const SelectedObject target(into.get(), bitmap.get());
            ::BitBlt(into.get(), 0, 0, record.bmWidth, height, from.get(), 0, 0, SRCCOPY);
        }
        return OwnedClipData(CF_BITMAP, bitmap.release());
    }
    if (!image.HasVectorData()) return {};
    const std::int32_t upi = image.vector().unitsPerInch;
    if (upi <= 0) return {};
    const MetafileRect& bounds = image.vector().bounds;
    const int width = DeviceSide(std::int64_t{bounds.right} - bounds.left, WindowResolution(control, LOGPIXELSX), upi);
    const int height = DeviceSide(std::int64_t{bounds.bottom} - bounds.top, WindowResolution(control, LOGPIXELSY), upi);
    if (width <= 0 || height <= 0) return {};
    screen.Acquire(control.window, codes::GraphicsObject);
    UniqueBitmap bitmap = CreateCompatibleBitmapOrThrow(screen.get(), width, height, codes::GraphicsObject);
    const UniqueMemoryDC into = CreateCompatibleDCOrThrow(screen.get(), codes::GraphicsObject);
    {
        const SelectedObject target(into.get(), bitmap.get());
        // A metafile need not paint every pixel, so the new bitmap is filled with the window
        // colour first.
        const RECT all{0, 0, width, height};
        ::FillRect(into.get(), &all, ::GetSysColorBrush(COLOR_WINDOW));
        // The rectangle already has the picture's size at window resolution, so the control's own
        // scale and fit bits are masked out. This happens in a local copy, and stateFlags stays as
        // it is.
        const std::uint32_t flags = (control.stateFlags & ~ScaleBits) | PaintRequestBit;
        DrawImage(control, into.get(), all, 100, flags);
    }
    return OwnedClipData(CF_BITMAP, bitmap.release());
}

OwnedClipData RenderEnhMetafile(ImageControl& control) {
    ImageContent& image = control.image;
    if (image.HasVectorData()) {
        if (image.vector().vectorKey.format == FormatEmf && image.vector().emf)
            return OwnedClipData(CF_ENHMETAFILE, CopyEmf(image.vector().emf.get()).release());
        if (image.vector().vectorKey.format == FormatWmf && image.vector().wmf)
            return OwnedClipData(CF_ENHMETAFILE, WmfToEmf(image, image.vector().wmf.get(), control.window).release());
        // Vector data in neither format ends here, even when encoded raster bytes are held as
        // well.
        return {};
    }
    if (image.raster().encoded.empty()) return {};
    return OwnedClipData(CF_ENHMETAFILE, RecordRasterAsMetafile(image, MetafileKindEmf).emf.release());
}

OwnedClipData RenderMetafilePict(ImageControl& control) {
    WmfOffer offer = MetafileOfPicture(control);
    if (!offer.wmf) return {};
    const HGLOBAL block = seam::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    if (!block) throw std::bad_alloc();
    auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block));
    if (!picture) {
        ::GlobalFree(block);
        throw std::bad_alloc();
    }
    picture->mm = offer.picture.mappingMode;
    picture->xExt = offer.picture.xExt;
    picture->yExt = offer.picture.yExt;
    // Released only after the last step that can throw, so the metafile has an owner until the
    // block refers to it.
    picture->hMF = offer.wmf.release();
    ::GlobalUnlock(block);
    return OwnedClipData(CF_METAFILEPICT, block);
}

OwnedClipData RenderOffer(ImageControl& control, UINT format, bool& rendered) {
    const StandardFormat* standard = FindStandardFormat(format);
    // A format absent from the standard table may still be a registered one, so it goes on to the
    // lookup by encoded format below.
    rendered = !standard || standard->offered;
    if (!rendered) return {};
    switch (format) {
    case CF_BITMAP: return RenderBitmap(control);
    case CF_ENHMETAFILE: return RenderEnhMetafile(control);
    case CF_METAFILEPICT: return RenderMetafilePict(control);
    case CF_DIB: return ByteCopy(CF_DIB, DibBytes(control));
    default: break;
    }
    const std::uint32_t carried = EncodedFormatOf(format);
    if (carried == FormatSvg) return ByteCopy(format, control.image.vector().svg);
    if (carried != NoFormat) {
        if (!HasEncoded(control, carried)) return {};
        return ByteCopy(format, control.image.raster().encoded.bytes());
    }
    rendered = false;
    return {};
}

} // namespace wk::qzic
