/*
 * Paints the picture by making a bitmap of the target's size and copying it. PaintInto erases
 * where asked, calls DrawImage and falls back to DrawPlaceholder when that returns false.
 * DrawImage first reuses the display bitmap; otherwise it renders vector data, or decodes raster
 * data straight to the display size, or scales the full decoded bitmap. ScaleAndBlit does the
 * scaling and keeps a resampled result as the next display bitmap. DrawIntoDC wraps PaintInto for
 * callers that need a code instead of an exception, and TrimCaches gives up cached bitmaps while
 * the control is not visible.
 */
#include "control/paint_image.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "control/layout_size.h"
#include "win/resources/dc_scopes.h"
#include "control/paint_request.h"
#include "control/paint_vector.h"
#include "image/content_caches.h"
#include "image/decoded_bitmap.h"
#include "win/raster/dib.h"
#include "image/format_key.h"

#include <atomic>
#include <limits>
#include <string_view>

namespace wk::qzic {

namespace {


// A plain tally that orders no other memory, so relaxed access is enough.
std::atomic<std::uint64_t> displayResamples{0};

std::int32_t Supersampled(std::int32_t value, VectorKind kind) noexcept {
    // Multiplied in 64 bits and capped: 1500000000 at a factor of 2 becomes 2147483647 instead of
    // wrapping to a negative size.
    const std::int64_t scaled = std::int64_t{value} * SupersamplingOf(kind);
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled > most ? most : scaled);
}

RECT ClientRect(const ImageControl& control) {
    RECT rect{};
    ::GetClientRect(control.window, &rect);
    return rect;
}

// The rendering of the vector picture (supersampled for metafiles), which lives only for the
// paint that makes it; false when the picture's kind has no handle. A picture that is a raster with a recorded
// metafile beside it keeps its own size: layout and decoding read it.
bool RenderVectorPicture(ImageControl& control, const RECT& target, std::uint32_t paintFlags,
                         UniqueBitmap& rendering) {
    DropDecodedBitmap(control.image);
    const VectorSource source = VectorSourceOf(control.image.vector());
    if (!HasHandle(source)) return false;
    VectorLimits limits;
    // Set only when the source, the recorded format and the flag all agree.
    limits.emf = source.kind == VectorKind::Emf && control.image.imageKey().format == FormatEmf &&
                 (control.image.flags() & image_state::HasEmfPlus);
    limits.area = (paintFlags & paint_flag::AreaLimit) != 0;
    SIZE size{Supersampled(target.right - target.left, source.kind), Supersampled(target.bottom - target.top, source.kind)};
    // Scaled by the same factor as the sides, so the larger rendering still stands for the same
    // physical size.
    std::int32_t resolution = Supersampled(control.image.vector().unitsPerInch, source.kind);
    rendering = RenderVector(control.window, source, size, resolution, limits);
    KeepRenderingSize(control.image, size, static_cast<std::uint32_t>(resolution));
    // True even when RenderVector gave no bitmap: DrawImage then draws nothing, but no placeholder
    // appears either.
    return true;
}

// Metafile targets have no compatible memory DC of their own; the screen's stands in.
UniqueMemoryDC CompatibleMemoryDC(HDC target) {
    if (HDC own = ::CreateCompatibleDC(target)) return UniqueMemoryDC(own);
    return CreateCompatibleDCOrThrow(nullptr, codes::GraphicsObject);
}

std::wstring_view LastPathPart(std::wstring_view name) noexcept {
    // Cuts at the last separator or drive colon: both "C:\pics\a.emf" and "C:a.emf" give "a.emf".
    // A name without any of them is returned whole.
    const std::size_t cut = name.find_last_of(L"\\/:");
    return cut == std::wstring_view::npos ? name : name.substr(cut + 1);
}

void DrawFileName(const ImageControl& control, HDC hdc, const RECT& rect) {
    const bool vector = control.image.HasVectorData();
    const std::wstring_view name = control.image.fileName();
    const std::wstring_view text = vector ? LastPathPart(name) : name;
    LOGFONTW font{};
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!stock) stock = ::GetStockObject(ANSI_VAR_FONT);
    ::GetObjectW(stock, sizeof font, &font);
    // The text grows with the zoom but keeps a base height of 6: at zoom 100 it is 22 for vector
    // pictures and 12 for others.
    font.lfHeight = vector ? control.zoom / 6 + 6 : control.zoom * 6 / 100 + 6;
    // A font that cannot be made leaves the DC's own.
    const UniqueFont created(::CreateFontIndirectW(&font));
    const SelectedObject selected(hdc, created ? created.get() : nullptr);
    ::TextOutW(hdc, rect.left + 2, rect.top + 10, text.data(), static_cast<int>(text.size()));
}

} // namespace

void BlitBitmap(HDC hdc, HBITMAP bitmap, int x, int y, int width, int height) {
    const UniqueMemoryDC memory = CompatibleMemoryDC(hdc);
    // Declared after the memory DC and so destroyed before it, which takes the bitmap out of the
    // DC while that still exists.
    const SelectedObject selected(memory.get(), bitmap);
    ::BitBlt(hdc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
}

std::uint64_t DisplayResampleCount() noexcept { return displayResamples.load(std::memory_order_relaxed); }

void PaintInto(ImageControl& control, HDC hdc, const RECT* given, std::uint32_t flags) {
    const RECT rect = given ? *given : ClientRect(control);
    // Drawing outside WM_PAINT asks for erasing by itself; WM_PAINT does so only if its caller set
    // the flag. Either way, the fill also needs the control's Erase style.
    if (!(flags & paint_flag::FromWmPaint)) flags |= paint_flag::Erase;
    if ((flags & paint_flag::Erase) && (control.styleFlags & style::Erase)) {
        const HBRUSH window = ::GetSysColorBrush(COLOR_WINDOW);
        ::UnrealizeObject(window);
        ::FillRect(hdc, &rect, window);
    }
    flags |= paint_flag::AreaLimit;
    // The placeholder style hides the picture, except when it is drawn for the host.
    if (!(control.styleFlags & style::Placeholder) || (flags & state::DrawForHost)) {
        if (DrawImage(control, hdc, rect, control.zoom, flags)) return;
    }
    DrawPlaceholder(control, hdc, &rect);
}

// With `report` set, a failure is reported here and the result is 0 as well, so 0 means success
// only to callers that passed false.
std::uint32_t DrawIntoDC(ImageControl& control, HDC hdc, const RECT* rect, std::uint32_t flags, bool report) {
    std::uint32_t code = 0;
    try {
        PaintInto(control, hdc, rect, flags);
    } catch (...) {
        code = CurrentExceptionCode(codes::PaintMemory, codes::PaintFailure);
    }
    if (report && code != 0) {
        ReportError(control, code);
        return 0;
    }
    return code;
}

// True means the request is dealt with, even if nothing was drawn; false tells PaintInto that
// there is no picture and the placeholder is due.
bool DrawImage(ImageControl& control, HDC hdc, const RECT& rect, std::int32_t zoom, std::uint32_t flags) {
    const bool exact = (flags & paint_flag::ExactTarget) != 0;
    if (!exact && !::RectVisible(hdc, &rect)) return true;
    RECT target = rect;
    if (!exact) {
        // Without ExactTarget, `rect` serves only for the visibility test; the picture goes to the
        // origin at its layout size.
        const SIZE layout = LayoutSize(control, hdc, zoom, flags);
        target = RECT{0, 0, layout.cx, layout.cy};
    }
    const std::int32_t width = target.right - target.left, height = target.bottom - target.top;

    ImageContent& image = control.image;
    const RasterPart& raster = image.raster();
    if (raster.display && raster.displayWidth == width && raster.displayHeight == height) {
        MarkDisplaySeen(image);
        BlitBitmap(hdc, raster.display.get(), target.left, target.top, width, height);
        return true;
    }
    // A view that the load made for a layout no paint has shown leaves this the first view.
    const DisplayBefore before = raster.display && !(image.flags() & image_state::DisplayUnseen)
                                     ? DisplayBefore::AtAnotherSize
                                     : DisplayBefore::None;
    // Has to come after `before` is worked out, which looks at the bitmap dropped here.
    DropDisplayBitmap(image);

    // Vector data goes first, even when encoded raster bytes exist beside it.
    if (image.HasVectorData()) {
        UniqueBitmap rendering;
        if (!RenderVectorPicture(control, target, flags, rendering)) return false;
        if (rendering) ScaleAndBlit(control, hdc, rendering.get(), target);
        return true;
    }
    if (!raster.decoded && raster.encoded.empty()) return false;
    if (HBITMAP shown = DecodeToDisplay(control.image, SIZE{width, height}, before)) {
        displayResamples.fetch_add(1, std::memory_order_relaxed);
        BlitBitmap(hdc, shown, target.left, target.top, width, height);
        return true;
    }
    // Reached when DecodeToDisplay gave no bitmap: the decoded bitmap is fetched and scaled here
    // instead.
    const DecodedBitmapUse decoded(control.image, SIZE{width, height});
    if (decoded.get()) ScaleAndBlit(control, hdc, decoded.get(), target);
    return true;
}

void ScaleAndBlit(ImageControl& control, HDC hdc, HBITMAP source, const RECT& target) {
    DropDisplayBitmap(control.image);
    BITMAP record{};
    if (::GetObjectW(source, sizeof record, &record) != sizeof record || !record.bmBits) return;
    const std::int32_t targetWidth = target.right - target.left, targetHeight = target.bottom - target.top;
    const std::int32_t width = targetWidth < 1 ? 1 : targetWidth;
    const std::int32_t height = targetHeight < 1 ? 1 : targetHeight;
    const std::int32_t sourceHeight = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    HBITMAP drawn = source;
    // A source that already has the target's size is copied directly, and no display bitmap is
    // kept.
    if (width != record.bmWidth || height != sourceHeight) {
        displayResamples.fetch_add(1, std::memory_order_relaxed);
        // Kept under the target's own size, not the one raised to 1, because DrawImage compares
        // with the target: for a 0 × 5 target the bitmap is 1 × 5 but is found again as 0 × 5.
        // Without a scaled bitmap, `drawn` remains the source.
        if (UniqueBitmap scaled = ResampleBitmap(source, width, height))
            drawn = KeepDisplayBitmap(control.image, std::move(scaled), targetWidth, targetHeight);
    }
    // The resampler needs at least one pixel each way, but what shows is the target's size, as
    // on a repaint from the display bitmap: a picture too small to show draws nothing.
    BlitBitmap(hdc, drawn, target.left, target.top, targetWidth, targetHeight);
}

void DrawPlaceholder(ImageControl& control, HDC hdc, const RECT* given) {
    const RECT rect = given ? *given : ClientRect(control);
    if (control.styleFlags & style::Placeholder)
        ::FillRect(hdc, &rect, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    // The name is drawn whenever there is one, with or without the placeholder style; the frame
    // below is left out for vector pictures.
    if (!control.image.fileName().empty()) DrawFileName(control, hdc, rect);
    if (!control.image.HasVectorData()) ::FrameRect(hdc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void TrimCaches(ImageControl& control) {
    const ImageContent& image = control.image;
    const bool both = image.HasVectorData() && !image.raster().encoded.empty();
    // There is something to drop only if a decoded bitmap exists, or if the picture has both
    // vector data and encoded bytes.
    if (!both && !image.raster().decoded) return;
    bool visible = false;
    {
        // The inner scope ends the window DC before any cache is dropped.
        WindowDC dc;
        dc.Acquire(control.window, 0);
        const RECT client = ClientRect(control);
        // Tests the client area against the DC's clipping region, so a fully covered window counts
        // as hidden too.
        visible = ::RectVisible(dc.get(), &client) != FALSE;
    }
    if (!visible) DropHiddenCaches(control.image);
}

} // namespace wk::qzic
