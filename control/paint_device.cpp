/*
 * Draws the picture into a DC described by a DrawRequest. RenderToDevice fills in the request's
 * screen DC, depths and flags, then picks the route: a plain fill for a blank template in an
 * enhanced metafile, RasterToDevice for encoded pictures, DrawSingleBitmap for a metafile that is
 * one bitmap, and PictureThroughOffscreen for what remains. That last route creates a bitmap,
 * paints into it through PaintInto and stretches it onto the target. For enhanced metafiles, the
 * raster and off-screen routes put the drawing between a begin and an end comment.
 */
#include "control/paint_device.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "control/paint_comments.h"
#include "win/resources/dc_scopes.h"
#include "control/paint_image.h"
#include "control/paint_vector.h"
#include "image/content_caches.h"
#include "image/content_metafile.h"
#include "image/decoded_bitmap.h"
#include "win/raster/dib.h"
#include "base/mul_div.h"
#include "win/resources/allocation_seam.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace wk::qzic {

namespace {

// Enough for a template, which is one solid colour and looks the same at any stretch.
constexpr SIZE TemplateSize{8, 8};
constexpr LONG NoClientExtent = 0xFFFF;

// A header with room for 256 colours, as GetDIBits may fill a colour table or bit masks.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};
// 40 bytes of header plus 256 colours of 4 bytes. Padding between them would break the cast to
// BITMAPINFO.
static_assert(sizeof(DibInfo) == 1064);

bool IsBlankTemplate(const ImageControl& control) {
    return (control.image.analysis().kind & BlankWmfTemplateKind) != 0;
}

void BeginComment(const DrawRequest& request) {
    WriteComment(request.targetDC, CommentType::BeginPicture, {}, request.flags & request_flag::CommentVariant,
                 request.commentValue);
}

// x × limit / resolution, rounded half away from zero.
std::int32_t Reduced(std::int32_t x, std::int32_t limit, std::uint32_t resolution) {
    // Doubling first keeps the half that the final step rounds: 101 at limit 150 and resolution
    // 300 gives 30300 / 300 = 101, then 102 / 2 = 51 for an exact 50.5. The resolution must not be
    // 0; the caller ensures that by requiring a positive limit below it.
    const std::int64_t numerator = std::int64_t{x} * limit * 2;
    const std::int64_t denominator = std::int64_t{resolution};
    return static_cast<std::int32_t>((numerator / denominator + 1) / 2);
}

void RasterToDevice(ImageControl& control, DrawRequest& request) {
    const RasterPart& raster = control.image.raster();
    const RECT& rect = request.targetRect;
    const bool emf = request.targetKind == OBJ_ENHMETADC;
    if (!emf) {
        // A display bitmap of exactly the target's size is copied as it is, without decoding.
        // Metafile targets skip this and leave the display bitmap alone.
        if (raster.display && raster.displayWidth == rect.right - rect.left &&
            raster.displayHeight == rect.bottom - rect.top) {
            BlitBitmap(request.targetDC, raster.display.get(), rect.left, rect.top, raster.displayWidth,
                       raster.displayHeight);
            return;
        }
        DropDisplayBitmap(control.image);
    }
    // `source` is obtained from this object, which therefore has to stay in scope until the last
    // drawing call.
    const DecodedBitmapUse decoded(control.image, DecodedKeep::ThisUse);
    const HBITMAP source = decoded.get();
    if (!emf) {
        ScaleAndBlit(control, request.targetDC, source, rect);
        return;
    }
    UniqueBitmap reduced;
    const std::int32_t limit = request.resolutionLimit;
    // Only ever reduces: a picture 3000 wide at resolution 300 with limit 100 is recorded 1000
    // wide. A limit of 0 or less, or one not below the picture's resolution, keeps the full size.
    if (limit > 0 && static_cast<std::uint32_t>(limit) < raster.resolution)
        reduced = ResampleBitmap(source, Reduced(raster.width, limit, raster.resolution),
                                 Reduced(raster.height, limit, raster.resolution));
    // A resampling that yields no bitmap falls back to the full-size source.
    const auto recorded = reduced ? reduced.get() : source;
    BITMAP record{};
    // Ends quietly here for a bitmap without pixel memory, where RecordBitmap would throw.
    if (::GetObjectW(recorded, sizeof record, &record) != sizeof record || !record.bmBits) return;
    RecordBitmap(request.targetDC, recorded, rect, request.flags & request_flag::CommentVariant,
                 request.commentValue);
}

// 2 × |b − a|, at most the largest bitmap side GDI could be asked for.
LONG TwiceExtent(std::int32_t a, std::int32_t b) {
    // Computed in 64 bits because the difference alone can exceed 32: from the smallest to the
    // largest value it is 4294967295.
    const std::int64_t twice = 2 * std::llabs(std::int64_t{b} - a);
    constexpr std::int64_t most = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(twice > most ? most : twice);
}

SIZE ClientSize(const ImageControl& control) {
    // A failed call or a side of NoClientExtent counts as no client area. The resulting 0 × 0 sets
    // no lower limit for the halving in CreateOffscreen.
    RECT client{};
    if (!::GetClientRect(control.window, &client) || client.right == NoClientExtent ||
        client.bottom == NoClientExtent)
        return {0, 0};
    return {client.right, client.bottom};
}

// The off-screen bitmap: the target's size (twice the picture's bounds where the target gives
// none, the client size where still nothing), shrinking by halves while the system refuses it,
// never below the client size. Null when even that cannot be had.
UniqueBitmap CreateOffscreen(const ImageControl& control, DrawRequest& request, bool templateFill) {
    SIZE size = TemplateSize;
    SIZE floor{0, 0};
    if (!templateFill) {
        const RECT& rect = request.targetRect;
        size = {rect.right - rect.left, rect.bottom - rect.top};
        // One missing side is enough to replace both with the picture's bounds. The client size
        // below then fills in each side separately.
        if (size.cx <= 0 || size.cy <= 0) {
            const MetafileRect& bounds = control.image.vector().bounds;
            size = {TwiceExtent(bounds.left, bounds.right), TwiceExtent(bounds.top, bounds.bottom)};
        }
        floor = ClientSize(control);
        if (size.cx <= 0) size.cx = floor.cx;
        if (size.cy <= 0) size.cy = floor.cy;
    }
    // With a 800 × 600 client area, a refused 4000 × 3000 is followed by 2000 × 1500, 1000 × 750
    // and 800 × 600; if that is refused too, the result is null.
    for (;;) {
        if (HBITMAP bitmap = seam::CreateCompatibleBitmap(request.screen.get(), size.cx, size.cy)) {
            // Later steps take the bitmap's real size from here, as it may be smaller than the
            // target.
            request.offscreenSize = size;
            return UniqueBitmap(bitmap);
        }
        if (size.cx <= floor.cx && size.cy <= floor.cy) return {};
        const SIZE halved{std::max<LONG>(Halve(size.cx), floor.cx), std::max<LONG>(Halve(size.cy), floor.cy)};
        // Halving rounds 1 up to 1: a refused 1 × 1 above an empty client area ends here.
        if (halved.cx == size.cx && halved.cy == size.cy) return {};
        size = halved;
    }
}

void FillOffscreen(ImageControl& control, HDC memory, SIZE size, bool templateFill) {
    const RECT all{0, 0, size.cx, size.cy};
    if (templateFill) {
        // If the brush cannot be made, the template is painted like any other picture below.
        if (const UniqueBrush brush(::CreateSolidBrush(control.image.analysis().background)); brush) {
            ::FillRect(memory, &all, brush.get());
            return;
        }
    }
    // ExactTarget makes DrawImage fill the given rectangle instead of using the layout size, and
    // skips its visibility test.
    PaintInto(control, memory, &all, control.stateFlags | paint_flag::ExactTarget | paint_flag::WindowDpi);
}

// The off-screen pixels as a DIB into the metafile, at the screen's depth capped at 24 bits;
// false when they could not be fetched or drawn.
bool StretchOffscreenBits(const DrawRequest& request, HDC memory, HBITMAP bitmap) {
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    const SIZE size = request.offscreenSize;
    bool described = false;
    // The capped depth is tried first where it differs, for example 24 on a 32-bit screen. Without
    // a described result, the header is cleared and a bit count of 0 asks GetDIBits for the
    // bitmap's own format.
    if (request.cappedDepth != request.screenDepth) {
        info.header.biBitCount = static_cast<WORD>(request.cappedDepth);
        described = ::GetDIBits(memory, bitmap, 0, size.cy, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS) != 0;
    }
    if (!described) {
        info = DibInfo{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        described = ::GetDIBits(memory, bitmap, 0, size.cy, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS) != 0;
    }
    // This size allocates the buffer for the second call, so 0 cannot be used.
    if (!described || info.header.biSizeImage == 0) return false;
    std::vector<std::uint8_t> pixels(info.header.biSizeImage);
    if (::GetDIBits(memory, bitmap, 0, size.cy, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                    DIB_RGB_COLORS) == 0)
        return false;
    const RECT& rect = request.targetRect;
    return ::StretchDIBits(request.targetDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                           0, size.cx, size.cy, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                           SRCCOPY) != static_cast<int>(GDI_ERROR);
}

void PictureThroughOffscreen(ImageControl& control, DrawRequest& request) {
    const bool templateFill = IsBlankTemplate(control) && !(control.styleFlags & style::Placeholder);
    const UniqueBitmap bitmap = CreateOffscreen(control, request, templateFill);
    // Without an off-screen bitmap nothing is drawn and no error is raised.
    if (!bitmap) return;
    const UniqueMemoryDC memory = CreateCompatibleDCOrThrow(request.screen.get(), codes::GraphicsObject);
    // The screen DC was needed only to create the bitmap and the memory DC; the depths read from
    // it are already in the request.
    request.screen.Release();
    SelectedObject selected(memory.get(), bitmap.get());
    FillOffscreen(control, memory.get(), request.offscreenSize, templateFill);

    // Saved before the stretch mode changes, so that the host's DC gets its own settings back.
    const SavedDCState saved(request.targetDC);
    const bool emf = request.targetKind == OBJ_ENHMETADC;
    if (emf) BeginComment(request);
    bool drawn = false;
    if (emf && (request.flags & request_flag::CanStretchDib)) {
        // GetDIBits requires that the bitmap is not selected into a DC. It is selected again only
        // if the StretchBlt below needs it as its source.
        selected.Deselect();
        drawn = StretchOffscreenBits(request, memory.get(), bitmap.get());
        if (!drawn) selected.Reselect(bitmap.get());
    }
    if (!drawn) {
        const RECT& rect = request.targetRect;
        ::SetStretchBltMode(request.targetDC, HALFTONE);
        ::StretchBlt(request.targetDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     memory.get(), 0, 0, request.offscreenSize.cx, request.offscreenSize.cy, SRCCOPY);
    }
    if (emf) WriteComment(request.targetDC, CommentType::EndPicture);
}

// An opaque text call with no text fills the rectangle with the background colour, so no brush is
// needed.
void FillWithTemplateBackground(const ImageControl& control, const DrawRequest& request) {
    const SavedDCState saved(request.targetDC);
    ::SetBkColor(request.targetDC, control.image.analysis().background);
    ::ExtTextOutW(request.targetDC, 0, 0, ETO_OPAQUE, &request.targetRect, nullptr, 0, nullptr);
}

} // namespace

bool StretchWholeBitmap(HDC hdc, HBITMAP bitmap, const RECT& rect) {
    BITMAP record{};
    // Only a DIB section reports a pointer to its pixels; for a device-dependent bitmap bmBits is
    // null.
    if (::GetObjectW(bitmap, sizeof record, &record) != sizeof record || !record.bmBits) return false;
    const std::int32_t rows = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = record.bmWidth;
    // A negative height marks the rows as top-down.
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = record.bmBitsPixel;
    // Rows are padded to 4 bytes in the size below: 10 pixels at 24 bits are 240 bits, which take
    // 32 bytes, so 4 rows need 128.
    info.bmiHeader.biCompression = BI_RGB;
    // Metafile recorders copy biSizeImage bytes of pixels; some take 0 literally.
    info.bmiHeader.biSizeImage = static_cast<DWORD>((record.bmWidth * record.bmBitsPixel + 31) / 32 * 4 * rows);
    ::SetStretchBltMode(hdc, HALFTONE);
    ::StretchDIBits(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, record.bmWidth,
                    rows, record.bmBits, &info, DIB_RGB_COLORS, SRCCOPY);
    return true;
}

void RecordBitmap(HDC hdc, HBITMAP bitmap, const RECT& rect, bool variantFlag, std::int32_t value) {
    BITMAP record{};
    // Checked before the first comment is written, so that a bitmap without pixels leaves no
    // opened bracket in the metafile.
    if (::GetObjectW(bitmap, sizeof record, &record) != sizeof record || !record.bmBits) ThrowError(codes::NoPixelMemory);
    WriteComment(hdc, CommentType::BeginPicture, rect, variantFlag, value);
    StretchWholeBitmap(hdc, bitmap, rect);
    WriteComment(hdc, CommentType::EndPicture);
}

void RenderToDevice(ImageControl& control, DrawRequest& request) {
    // Decided first, because this fill needs neither the screen DC nor the depths.
    if (request.targetKind == OBJ_ENHMETADC && IsBlankTemplate(control)) {
        FillWithTemplateBackground(control, request);
        return;
    }
    // Both DrawSingleBitmap and StretchOffscreenBits are tried only when the target reports this
    // ability.
    if (::GetDeviceCaps(request.targetDC, RASTERCAPS) & RC_STRETCHDIB) request.flags |= request_flag::CanStretchDib;
    request.screen.Acquire(control.window, codes::GraphicsObject);
    request.screenDepth = ::GetDeviceCaps(request.screen.get(), BITSPIXEL);
    request.cappedDepth = std::min(request.screenDepth, 24);

    // Encoded bytes take precedence, also for a picture that has a metafile beside them.
    if (!control.image.raster().encoded.empty()) {
        RasterToDevice(control, request);
        return;
    }
    if ((request.flags & request_flag::CanStretchDib) && (control.image.analysis().kind & SingleBitmapWmf) &&
        DrawSingleBitmap(control.image, request.targetDC, request.targetRect))
        return;
    PictureThroughOffscreen(control, request);
}

} // namespace wk::qzic
